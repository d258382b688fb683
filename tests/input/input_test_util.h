// Helpers of the input tests: scratch files and fatal-error capture.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/error.h"
#include "support/fatal.h"
#include "support/temp_dir.h"

namespace kavo::testing_input {

// A file in a fresh scratch directory, removed with the object.
class ScratchFile {
public:
    explicit ScratchFile(const std::string& content, const std::string& name = "file.txt")
        : path_((dir_ / name).string()) {
        std::ofstream(path_, std::ios::binary) << content;
    }
    const std::string& path() const { return path_; }
    std::string dir() const { return dir_.path().string(); }

private:
    kavo_test::TempDir dir_{"kavo_input"};
    std::string path_;
};

inline std::string read_file(const std::string& path) {
    // A file that cannot be opened gives an empty string, not an error.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline std::string data_path(const std::string& name) {
    return std::string(KAVO_SOURCE_DIR) + "/tests/data/input/" + name;
}

using kavo_test::fatal_text;

}  // namespace kavo::testing_input

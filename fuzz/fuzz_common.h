// Shared pieces of the fuzz targets: quiet standard streams, scratch files.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/error.h"

namespace kavo_fuzz {

// The program prints a report per run; the fuzzer only wants findings.
// (Standard error is closed with -close_fd_mask, which keeps the fuzzer's own.)
inline void silence_output() {
    static bool done = false;
    if (done) return;
    done = true;
    if (!std::freopen("/dev/null", "w", stdout)) std::abort();
}

inline std::filesystem::path scratch_dir() {
    static const std::filesystem::path dir = [] {
        auto base = std::filesystem::exists("/dev/shm") ? std::filesystem::path("/dev/shm")
                                                        : std::filesystem::temp_directory_path();
        auto d = base / ("kavo_fuzz_" + std::to_string(getpid()));
        std::filesystem::create_directories(d);
        return d;
    }();
    return dir;
}

inline std::string write_file(const std::string& name, const std::string& content) {
    const auto p = scratch_dir() / name;
    std::ofstream(p, std::ios::binary)
        .write(content.data(), static_cast<std::streamsize>(content.size()));
    return p.string();
}

// Splits the input at every "\n@@\n" into at most `parts` pieces.
inline std::vector<std::string> split(const uint8_t* data, size_t size, size_t parts) {
    std::string s(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> out;
    size_t pos = 0;
    while (out.size() + 1 < parts) {
        const size_t at = s.find("\n@@\n", pos);
        if (at == std::string::npos) break;
        out.push_back(s.substr(pos, at - pos + 1));
        pos = at + 4;
    }
    out.push_back(s.substr(pos));
    out.resize(parts);
    return out;
}

// A stream over the bytes of one fuzz input (closed by the caller).
inline std::FILE* memory_stream(const std::string& s) {
    std::FILE* f = std::tmpfile();
    if (!f) std::abort();
    std::fwrite(s.data(), 1, s.size(), f);
    std::rewind(f);
    return f;
}

}  // namespace kavo_fuzz

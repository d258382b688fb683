// An argument vector of owned strings, as main receives it (argv[argc] null).
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace kavo_test {

struct Argv {
    std::vector<std::string> args;
    std::vector<char*> ptrs;
    explicit Argv(std::vector<std::string> a) : args(std::move(a)) {
        for (auto& s : args) ptrs.push_back(s.data());
        ptrs.push_back(nullptr);
    }
    int argc() const { return static_cast<int>(args.size()); }
    char** argv() { return ptrs.data(); }
};

}  // namespace kavo_test

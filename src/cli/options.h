// Banner, option parsing and the argument check of the command line.
#pragma once

#include <array>
#include <string>

#include "core/file.h"

namespace kavo {

// Options of the command line: positions 1 (-A), 2 (-O) and 3 (-D).
struct OptionState {
    std::array<int, 10> flags{};
    std::array<FilePtr, 10> files;
};

void legal_notice();

// Reads the options -A, -O and -D (file name written behind the letter) and
// opens their files; returns the number of option arguments.
int read_flags(int inputc, char** input, OptionState& options);

// The usage text of the command line.
std::string usage_text();

using ErrorOut = void (*)(const std::string&);

// Prints the usage text and calls error_out("\n") unless noI_files == noS_files.
void Aufruf_Check(int noS_files, int noI_files, ErrorOut error_out);

}  // namespace kavo

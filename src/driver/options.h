// Banner, option parsing and the argument check of the command line.
#pragma once

#include <string>

#include "core/records.h"

namespace kavo {

void legal_notice();

// Reads the options -A, -O and -D (file name written behind the letter) and
// opens their files; returns the number of option arguments.
int read_flags(int inputc, char** input, OptionState& options);

// The usage text of the command line.
std::string usage_text();

using ErrorOut = void (*)(const std::string&);

// Prints the usage text and calls error_out("\n") unless noI_files == noS_files.
void Aufruf_Check(int noS_files, int noI_files, ErrorOut error_out);

} // namespace kavo

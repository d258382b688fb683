// Notes on command lines that the single-letter reader refuses or takes
// differently from what the user probably meant.
#pragma once

#include <string>

#include "core/diagnostics.h"

namespace kavo {

// Looks at the arguments the single-letter reader will see (long options
// already taken out) and notes: a lower-case option letter, a file name
// written apart from its letter, -O, a repeated -D, options after the
// structure file.
void note_command_line(int argc, char** argv, Diagnostics& diagnostics);

// The file name written behind option `letter`, the last one when it is
// repeated (the file read); "" without that option.
std::string option_file_name(int argc, char** argv, char letter);

}  // namespace kavo

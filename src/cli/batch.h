// --batch: the one structure argument is a list of structures; each runs
// with the same options and settings, several at a time, and each result is
// handed on in list order. A structure that fails is reported and the
// others go on; the exit status is 1 when any failed. Nothing is read from
// standard input.
#pragma once

#include "cli/long_options.h"

namespace kavo {

// argc/argv: the command line without its long options.
int run_batch(const LongOptions& long_options, int argc, char** argv);

}  // namespace kavo

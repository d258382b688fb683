// The run driver: the fixed sequence of stages of one run.
#pragma once

#include <cstdio>

namespace kavo {

// Runs the whole program on the command line; prompts read from `in`.
// Returns the exit status of a complete run (0); fatal conditions throw Fatal.
int run_kavo(int argc, char** argv, std::FILE* in);

} // namespace kavo

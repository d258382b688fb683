// What the single run and --batch do before the first structure: the banner,
// the notes on the command line, the single-letter options and their files,
// the argument count, the parameter file (or the prompts) and the settings
// check, which ends the run before anything is read.
#pragma once

#include <cstdio>

#include "cli/options.h"
#include "core/diagnostics.h"
#include "core/settings.h"

namespace kavo {

struct Preamble {
    OptionState options;  // the files of -O and -D still open; -A's is read and closed
    int no_options = 0;   // option arguments before the structure file
    Settings settings;    // as given: after the parameter file or the prompts
};

// `answers`: where the prompts read when there is no -A file; nullptr asks
// nothing (a batch: the defaults then). `banner`: print the legal notice.
// argv holds the arguments left after the long options.
Preamble read_preamble(int argc, char** argv, Diagnostics& diagnostics, std::FILE* answers,
                       bool banner);

}  // namespace kavo

// The output options (--json, --plot, --errors, --seed, --verbose), checked
// before the run does any work.
#pragma once

#include <cstdint>
#include <string>

#include "cli/long_options.h"

namespace kavo {

struct OutputRequest {
    std::string json;  // empty: none; "-": standard output
    std::string plot;  // empty: none
    int errors = 0;    // replicas per method; 0: none
    std::uint64_t seed = 0;
    bool verbose = false;
};

// Throws Fatal when an output file cannot be written, the plot's format is
// unknown, or --plot or --errors come without -D. argv holds the arguments
// left after the long options.
OutputRequest check_output_options(const LongOptions& options, int argc, char** argv);

}  // namespace kavo

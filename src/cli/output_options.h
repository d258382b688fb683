// The output options (--json, --plot, --errors, --seed, --verbose), checked
// before the run does any work.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cli/long_options.h"
#include "report/output_file.h"

namespace kavo {

struct OutputRequest {
    std::string json;  // empty: none; "-": standard output
    std::string plot;  // empty: none
    int errors = 0;    // replicas per method; 0: none
    std::uint64_t seed = 0;
    bool verbose = false;
};

// The output files the command line names: -O, --json (not "-"), --plot.
std::vector<RunFile> output_files(const LongOptions& options, int argc, char** argv);

// Throws Fatal when an output is one of `inputs`, the file standard output
// goes to, or another output (see check_outputs_apart).
void check_run_files(const std::vector<RunFile>& outputs, std::vector<RunFile> inputs);

// Throws Fatal when an output file cannot be written, the plot's format is
// unknown, an output is also an input or another output, or --plot or
// --errors come without -D. argv holds the arguments
// left after the long options.
OutputRequest check_output_options(const LongOptions& options, int argc, char** argv);

}  // namespace kavo

// The output options (--json, --plot, --errors, --seed, --verbose), checked
// before the run does any work.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cli/long_options.h"
#include "cli/view_outputs.h"
#include "core/diagnostics.h"
#include "report/output_file.h"

namespace kavo {

struct OutputRequest {
    std::string json;  // empty: none; "-": standard output
    std::string plot;  // empty: none
    int errors = 0;    // replicas per method; 0: none
    std::uint64_t seed = 0;
    bool verbose = false;
    ViewRequest views;
};

// More threads than this per processor only add switching.
constexpr int max_threads_per_core = 4;

// The threads of the run: --threads, or the processors available; at most
// max_threads_per_core per processor, with a note when --threads asks more.
int run_threads(const LongOptions& options, Diagnostics& diagnostics);

// The files a run reads, as its command line names them: the option files
// -A and -D, then the structure argument (the first after the options),
// named by `structure_role` in messages.
std::vector<RunFile> input_files(int argc, char** argv,
                                 const std::string& structure_role =
                                     "the structure file this "
                                     "run reads");

// -D among the single-letter options, read by the rule of the option reader:
// options stop at the first argument without a hyphen.
bool has_couplings_option(int argc, char** argv);

// The output files the command line names: -O, --json (not "-"), --plot,
// --write-couplings.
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

// The run driver: the fixed sequence of stages of one run.
#pragma once

#include <cstdio>
#include <functional>
#include <string>

#include "cli/fitting_options.h"
#include "cli/long_options.h"
#include "cli/run_outputs.h"
#include "core/diagnostics.h"
#include "core/settings.h"
#include "run/run.h"

namespace kavo {

// One structure as the command line runs it.
struct StructureJob {
    Settings settings;                   // as given
    std::string structure;               // file to read
    std::string coupling_name;           // name of the coupling file, for notes
    std::FILE* coupling_file = nullptr;  // open coupling file (with_couplings)
    bool with_couplings = false;         // -D given: comparison and fit
    // The options on couplings and fitting: the --couplings files (read
    // after -D's, comparison and fit with them too), the media, what the run
    // finds beyond the plain fit and what the report shows of it.
    FittingRequest fitting;
    std::function<SelectionLists(const KeyedSettings&)> ask_lists;
    int threads = 1;
    bool progress = true;  // bars of ensembles and replicas on a terminal
};

// Reads the structure (every model with --ensemble) and the couplings, notes
// what was read, runs the prediction, prints its report on `out` and hands
// the result to `outputs`. Returns the exit status.
int predict_structure(const StructureJob& job, const LongOptions& long_options,
                      Diagnostics& diagnostics, RunOutputs& outputs, std::FILE* out);

// Runs the whole program on the command line; prompts read from `in`.
// Returns the exit status of a complete run (0); fatal conditions throw Fatal.
int run_kavo(int argc, char** argv, std::FILE* in);

}  // namespace kavo

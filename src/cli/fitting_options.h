// The options on couplings and fitting (--couplings, --medium-per-file,
// --scaled-to-nh, --domain, --predict-from, --tensor, --fix, --outliers,
// --free-q, --statistics, --compare-tensors, --write-couplings), checked
// before the run does any work.
#pragma once

#include <string>
#include <vector>

#include "cli/long_options.h"
#include "input/coupling_sets.h"
#include "report/fit_report.h"
#include "run/set_analysis.h"

namespace kavo {

struct FittingRequest {
    FitRequest fit;    // what the run finds beyond the plain fit
    TextOptions text;  // what the text report shows of it
    // The --couplings files in order, with --scaled-to-nh marked.
    std::vector<CouplingSource> couplings;
    bool medium_per_file = false;
    std::string write_couplings;  // empty: none
};

// True when any of these options is given (those of couplings included).
bool any_fitting_option(const LongOptions& options);

// Throws Fatal for a refused value, an option that needs couplings without
// them (`with_d`: -D given), --predict-from without its domain, a
// --scaled-to-nh file that is no coupling file of the run (`d_file`: -D's).
// Reads the --tensor file.
FittingRequest check_fitting_options(const LongOptions& options, bool with_d,
                                     const std::string& d_file);

// Throws Fatal when an option of these is given in `mode` (--batch,
// --ensemble), which does not take them; those of `allowed` are let through.
void refuse_fitting_options(const LongOptions& options, const char* mode,
                            const std::vector<std::string>& allowed = {});

}  // namespace kavo

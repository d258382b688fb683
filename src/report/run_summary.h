// The short summary of --verbose, on standard error before the report.
#pragma once

#include <string>
#include <vector>

namespace kavo {

struct RunSummary {
    std::string structure, structure_format = "pdb";
    bool gzip = false;
    int models = 1;
    std::vector<std::string> chains;  // empty: none named in the file
    int atoms_read = 0, atoms_kept = 0;
    int medium = 1;  // 1 bicelle, 2 phage
    double concentration = 0.0;
    int orientations = 0, positions = 0;
    std::string couplings, couplings_format;  // empty path: no -D
    int couplings_read = 0, couplings_measured = 0;
    double seconds = 0.0;
};

std::string run_summary_text(const RunSummary& s);

}  // namespace kavo

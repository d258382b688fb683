// Back-calculated couplings written for refinement programs: X-PLOR
// restraints (.tbl), an NMRPipe table (.tab) or NEF RDC lists (.nef), which
// the program's own readers read back to the values written.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/records.h"
#include "core/settings.h"
#include "run/run.h"

namespace kavo {

enum class CouplingsFileFormat { xplor, nmrpipe, nef };

// By the file's ending; nothing for another.
std::optional<CouplingsFileFormat> couplings_file_format(const std::string& path);

// One set of back-calculated couplings: a value per coupling record (slot 0
// unused, NaN for a record without one) and the tensor's Da(NH) and R.
struct BackCalculated {
    std::string name;         // "predicted", "fitted", "given"
    std::string description;  // one line for the file's comments
    std::vector<double> values;
    double da_nh_hz = 0.0, r = 0.0;
};

// The file's text. X-PLOR: one tensor per set (OO residues 500, 501, ...);
// NMRPipe: the first set in D, the others in D_FIT, D_GIVEN...; NEF: one
// restraint list per set. Errors are the couplings' (the file's, else the
// type's from NHerror); residue names and chains come from `structure`.
std::string couplings_text(CouplingsFileFormat format, const Couplings& couplings,
                           const std::vector<BackCalculated>& sets, const Atoms& structure,
                           const EffectiveSettings& settings, const std::string& version);

// The sets of a run's first medium: the prediction's (with a simulation),
// the SVD fit's and the given tensor's, as their comparisons hold them.
std::vector<BackCalculated> back_calculated_sets(const RunResult& r);

// Writes them to `path` (format by its ending) through write_output_file;
// `structure`: the atoms as read, for residue names and chains.
void write_back_calculated(const std::string& path, const RunResult& r, const Atoms& structure);

}  // namespace kavo

// Measured couplings in the formats users have them: the program's own
// `resid value type` lines, NMRPipe DC tables, X-PLOR/CNS restraints and
// NMR-STAR/NEF RDC loops, told apart by their content.
#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/diagnostics.h"
#include "core/records.h"
#include "input/bounded_input.h"

namespace kavo {

enum class CouplingFormat { own, nmrpipe, xplor, nmrstar };

// A coupling as a deposited file lists it: two atoms, a value in Hz.
struct ListedCoupling {
    std::string set;  // tensor or list the coupling belongs to; "" for one
    // Other names of the set, the first that any set answers to deciding: an
    // NMR-STAR list ID; a NEF list's name and its position among the lists.
    std::vector<std::string> set_aliases;
    std::string segid_i, segid_j;
    int res_i = 0, res_j = 0;
    std::string name_i, name_j;
    double value = 0.0;
    double error = 0.0;  // NaN when the file gives none
    int line = 0;
};

// What the command line chooses among the couplings of a file.
struct CouplingChoice {
    std::optional<std::string> rdc_set;  // --rdc-set
    std::vector<std::string> chains;     // --rdc-chain or --chain, compared with segids
    bool chains_by_rdc_chain = false;    // chains came from --rdc-chain
    bool flip_15n = false;               // --flip-15n
};

// The format of a file's content. The own format wins whenever the first
// line reads as a record, and also when nothing else is recognised (its
// reader then reports the first line).
CouplingFormat detect_coupling_format(std::string_view content);

// The coupling type 0..4 of two atoms (names through the name tables, any
// order) and the residue it belongs to; -1 for any other pair.
int coupling_type_of_pair(std::string_view name_a, int res_a, std::string_view name_b, int res_b,
                          int& residue);

// Chooses set and segid, maps the pairs to the five types, drops repeated
// listings and flips 15N couplings on request; fatal errors name `file`.
Couplings couplings_from_listed(const std::vector<ListedCoupling>& listed, const std::string& file,
                                const CouplingChoice& choice, Diagnostics& diagnostics);

// Reads a coupling file of any supported format from `file` (which it does
// not close) within the limits; `name` is the file's name for messages. The
// format found goes to `format` when given, and whether the text says its
// values are scaled to N-H to `scaled_to_nh` (input/coupling_sets.h).
Couplings read_coupling_file(std::FILE* file, const std::string& name, const CouplingChoice& choice,
                             Diagnostics& diagnostics, const InputLimits& limits = {},
                             CouplingFormat* format = nullptr, bool* scaled_to_nh = nullptr);

// "kavo", "nmrpipe", "xplor" or "nmrstar", as the JSON document names them.
const char* coupling_format_name(CouplingFormat format);

// The same on content already in memory.
Couplings read_coupling_content(const std::string& content, const std::string& name,
                                const CouplingChoice& choice, Diagnostics& diagnostics);

// Negates the measured values (below 1000 Hz) of the couplings with a 15N
// nucleus: N-H (type 0) and C'-N (type 3).
void flip_15n_couplings(Couplings& couplings);

}  // namespace kavo

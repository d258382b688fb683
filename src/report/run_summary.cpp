/*
 * Formats the figures of a run as lines that each begin with "kavo: " and returns them as one
 * string, without printing.
 */
#include "report/run_summary.h"

#include "core/error.h"

namespace kavo {

std::string run_summary_text(const RunSummary& s) {
    std::string chains;
    // The comma goes in only once something is there: "A" and "B" give "A,B".
    for (const auto& c : s.chains) chains += (chains.empty() ? "" : ",") + c;
    if (chains.empty()) chains = "none named";
    // A medium other than 1 or 2 reads "unknown", but its number still follows in brackets.
    const char* medium = s.medium == 1 ? "bicelle" : s.medium == 2 ? "phage" : "unknown";
    std::string t = format("kavo: structure %s (%s%s), %d model%s, chains %s\n",
                           s.structure.c_str(), s.structure_format.c_str(), s.gzip ? ", gzip" : "",
                           s.models, s.models == 1 ? "" : "s", chains.c_str());
    t += format("kavo: %d atoms read, %d kept for the steric model\n", s.atoms_read, s.atoms_kept);
    t += format("kavo: medium %s (%d), concentration %g g/ml\n", medium, s.medium, s.concentration);
    t += format("kavo: %d orientations, %d obstacle positions\n", s.orientations, s.positions);
    // An empty path means there was no coupling file, so the counts are left out.
    if (s.couplings.empty())
        t += "kavo: no couplings (no -D)\n";
    else
        t += format("kavo: couplings %s (%s), %d read, %d measured\n", s.couplings.c_str(),
                    s.couplings_format.c_str(), s.couplings_read, s.couplings_measured);
    t += format("kavo: run time %.2f s\n", s.seconds);
    return t;
}

}  // namespace kavo

/*
 * Prints one line per ensemble member with its atom count, Da(NH) and R, and adds the correlation
 * and Q when asked.
 */
#include "report/ensemble_report.h"

#include <string>

namespace kavo {

void print_ensemble_table(const EnsembleResult& r, bool with_couplings, std::FILE* out) {
    const size_t n = r.members.size();
    const std::string title = "Ensemble of " + std::to_string(n) + (n == 1 ? " model" : " models");
    // The underline is as long as the title, which varies with the count and with "model" or
    // "models".
    std::fprintf(out, "\n%s\n%s\n", title.c_str(), std::string(title.size(), '=').c_str());
    std::fprintf(out, "model   atoms   Da(NH) [Hz]   R = Dr/Da%s\n",
                 with_couplings ? "   corr r       Q" : "");
    for (const EnsembleMember& m : r.members) {
        const RunResult& x = m.result;
        // As the tensor section prints them.
        const float da_hz = static_cast<float>(x.tensor.da_nh_hz);
        const float ratio = static_cast<float>(x.tensor.r);
        std::fprintf(out, "%5d   %5d   %11.1f   %9.3f", m.number, x.counts.atoms_in_model,
                     static_cast<double>(da_hz), static_cast<double>(ratio));
        // A member without statistics gets dashes. Both forms are 17 characters wide, like the
        // heading's extra part, so the columns stay in line.
        if (with_couplings) {
            if (x.comparison && x.comparison->statistics)
                std::fprintf(out, "   %6.2f   %5.2f",
                             static_cast<double>(x.comparison->statistics->r),
                             x.comparison->statistics->q_factor);
            else
                std::fprintf(out, "        -       -");
        }
        std::fprintf(out, "\n");
    }
}

}  // namespace kavo

/*
 * Lays out the spread of the fitted tensor as a fixed-width text table, one row for the Monte
 * Carlo replicas and one for the bootstrap. Both rows go through the same helper, so they stay
 * under one heading.
 */
#include "report/uncertainty_report.h"

#include <cmath>

#include "core/error.h"

namespace kavo {

namespace {

// A figure in its field, "--" when it is not finite (fewer than 2 replicas).
std::string field(int width, int decimals, double v) {
    if (std::isfinite(v)) return format("%*.*f", width, decimals, v);
    // The width has to be at least 2: a field of 8 becomes six spaces and the two dashes, which
    // keeps the columns in line.
    return std::string(static_cast<size_t>(width) - 2, ' ') + "--";
}

std::string row(const char* name, const ReplicaSpread& s) {
    std::string line = format("%-13s", name);
    line += field(11, 2, s.sd_da_nh_hz);
    line += field(10, 3, s.sd_r);
    line += field(10, 3, s.sd_q);
    line += "     ";
    for (double c : s.cone_deg) line += field(8, 1, c);
    line += "\n";
    if (s.failed > 0)
        line += format("             (%d replicas left out: their fit was not finite)\n", s.failed);
    return line;
}

}  // namespace

std::string uncertainty_section(const FitUncertainty& u) {
    std::string s = "\n\nUncertainty of the fitted tensor\n";
    s += "================================\n";
    s += format("%d Monte Carlo replicas (measured couplings plus Gaussian noise of their error)\n",
                u.replicas);
    s += format("%d bootstrap replicas (couplings drawn with replacement), seed %llu\n", u.replicas,
                static_cast<unsigned long long>(u.seed));
    // Spaced by hand to the widths in row: 13 + 11 ends SD Da(NH) at column 24, the next two end
    // at 34 and 44.
    s += "               SD Da(NH)      SD R      SD Q     95 % cone of the axes [deg.]\n";
    s += "                  [Hz]                                  z       y       x\n";
    s += row("Monte Carlo", u.monte_carlo);
    s += row("bootstrap", u.bootstrap);
    return s;
}

}  // namespace kavo

/*
 * Averages atom positions, moves the atoms to a chosen origin and measures the nearest and
 * farthest atom from that origin. Rows run from 1, and slot 0 is never read or written.
 */
#include "simulation/frame.h"

#include <cmath>

namespace kavo {

// Each atom counts as one whatever its element. With no atoms the quotients are 0/0, so the centre
// becomes NaN.
double calculate_center_mass(int no_of_masses, const std::vector<double>& x,
                             const std::vector<double>& y, const std::vector<double>& z,
                             double center_of_mass[4]) {
    double sx = 0.0, sy = 0.0, sz = 0.0, count = 0.0;
    for (int i = 1; i <= no_of_masses; ++i) {
        sx += x[i];
        sy += y[i];
        sz += z[i];
        count += 1.0;
    }
    center_of_mass[1] = sx / count;
    center_of_mass[2] = sy / count;
    center_of_mass[3] = sz / count;
    return count;
}

void shift_coordinate_system(const double new_origin[4], int no_atoms, std::vector<double>& x,
                             std::vector<double>& y, std::vector<double>& z) {
    for (int i = 1; i <= no_atoms; ++i) {
        x[i] -= new_origin[1];
        y[i] -= new_origin[2];
        z[i] -= new_origin[3];
    }
}

// Distances are taken from the coordinate origin, so any shift must come first. Squares are
// compared, leaving one root per result.
void calculate_extreme_length(int no_atoms, const std::vector<double>& x,
                              const std::vector<double>& y, const std::vector<double>& z,
                              double& max_distance, double& min_distance) {
    // The minimum starts at 100000 A^2, so a molecule of huge atoms reports 316.2278 A.
    double max2 = 0.0, min2 = 100000.0;
    for (int i = 1; i <= no_atoms; ++i) {
        const double d2 = x[i] * x[i] + y[i] * y[i] + z[i] * z[i];
        if (d2 > max2) max2 = d2;
        if (d2 < min2) min2 = d2;
    }
    max_distance = std::sqrt(max2);
    min_distance = std::sqrt(min2);
}

}  // namespace kavo

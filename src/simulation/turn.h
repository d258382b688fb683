// Turning the molecule into one orientation of the sampled set.
#pragma once

#include <array>
#include <limits>

#include "simulation/orientations.h"

namespace kavo {

// Dreh_m[k][c] is component k of the c-th axis vector (rows and columns 1..3).
struct DrehMatrix {
    double m[4][4]{};
};

// The rotation of orientation row `angle` (degrees) as the simulation turns
// the molecule: the negated angles with phi and psi exchanged. Called
// literally this way; the transposed forward matrix differs in the last bit.
inline DrehMatrix dreh_matrix(const std::array<double, 4>& angle) {
    const double theta = angle[1] * pi_simulation / 180.0;
    const double phi = angle[2] * pi_simulation / 180.0;
    const double psi = angle[3] * pi_simulation / 180.0;
    double ax[4], ay[4], az[4];
    rotate_coorsystem(-theta, -psi, -phi, ax, ay, az);
    DrehMatrix d;
    for (int k = 1; k <= 3; ++k) {
        d.m[k][1] = ax[k];
        d.m[k][2] = ay[k];
        d.m[k][3] = az[k];
    }
    return d;
}

// Component c of the turned atom, accumulated in single precision: each
// partial sum is stored as a float.
inline float turned(const DrehMatrix& d, int c, double x, double y, double z) {
    float a = 0.0f;
    a = static_cast<float>(a + d.m[1][c] * x);
    a = static_cast<float>(a + d.m[2][c] * y);
    a = static_cast<float>(a + d.m[3][c] * z);
    return a;
}

// x of atoms 1..n into x_temp[1..n].
inline void turn_x(const DrehMatrix& d, int n, const double* x, const double* y, const double* z,
                   float* x_temp) {
    for (int m = 1; m <= n; ++m) x_temp[m] = turned(d, 1, x[m], y[m], z[m]);
}

// Smallest turned x of atoms 1..n; NaN coordinates are passed over, and
// +infinity comes back when no atom has a number.
inline float turned_x_min(const DrehMatrix& d, int n, const double* x, const double* y,
                          const double* z) {
    float mn = std::numeric_limits<float>::infinity();
    for (int m = 1; m <= n; ++m) {
        const float a = turned(d, 1, x[m], y[m], z[m]);
        mn = a < mn ? a : mn;
    }
    return mn;
}

}  // namespace kavo

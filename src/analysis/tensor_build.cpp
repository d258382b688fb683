/*
 * Goes the opposite way to the analysis, from a tensor's description to its order vector. Euler
 * angles become a rotation whose rows serve as axes, the axes and principal values are summed into
 * a matrix, and the five components are read from that matrix.
 */
#include "analysis/tensor_build.h"

#include <cmath>

#include "analysis/tensor_analysis.h"
#include "core/constants.h"

namespace kavo {

namespace {

constexpr double deg_to_rad = pi_double / 180.0;

// out must not be the same array as a or b, since it is written while both are still being read.
void multiply(const double a[3][3], const double b[3][3], double out[3][3]) {
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            double s = 0.0;
            for (int k = 0; k < 3; ++k) s += a[i][k] * b[k][j];
            out[i][j] = s;
        }
}

}  // namespace

Saupe saupe_of_matrix(const double S[3][3]) {
    // A trace is lost here: the identity gives Szz = 1 and a difference of 0, which order_matrix
    // expands to -0.5, -0.5, 1.
    return {S[2][2], S[0][0] - S[1][1], 0.5 * (S[0][1] + S[1][0]), 0.5 * (S[0][2] + S[2][0]),
            0.5 * (S[1][2] + S[2][1])};
}

Saupe saupe_from_axes(const double values[3], const double axes[3][3]) {
    double S[3][3] = {};
    // Reversing an axis changes nothing, as it enters twice; for the same reason an axis of length
    // 2 would count four times.
    for (int k = 0; k < 3; ++k)
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) S[i][j] += values[k] * axes[k][i] * axes[k][j];
    return saupe_of_matrix(S);
}

void euler_rotation(double alpha_deg, double beta_deg, double gamma_deg, double R[3][3]) {
    const double a = alpha_deg * deg_to_rad, b = beta_deg * deg_to_rad, g = gamma_deg * deg_to_rad;
    const double rz_a[3][3] = {
        {std::cos(a), -std::sin(a), 0.0}, {std::sin(a), std::cos(a), 0.0}, {0.0, 0.0, 1.0}};
    const double ry_b[3][3] = {
        {std::cos(b), 0.0, std::sin(b)}, {0.0, 1.0, 0.0}, {-std::sin(b), 0.0, std::cos(b)}};
    const double rz_g[3][3] = {
        {std::cos(g), -std::sin(g), 0.0}, {std::sin(g), std::cos(g), 0.0}, {0.0, 0.0, 1.0}};
    double ab[3][3];
    multiply(rz_a, ry_b, ab);
    multiply(ab, rz_g, R);
}

Saupe saupe_from_euler(double da_nh_hz, double r, double alpha_deg, double beta_deg,
                       double gamma_deg) {
    // Undoes the scaling of da_nh_hz(). With da = 1 and r = 1/3 the principal values below are
    // -0.5, -1.5 and 2, again with zero trace.
    const double da = da_nh_hz / da_to_nh_hz;
    double R[3][3];
    euler_rotation(alpha_deg, beta_deg, gamma_deg, R);
    // Rows x, y, z of R carry Axx, Ayy, Azz.
    const double values[3] = {-da * (1.0 - 1.5 * r), -da * (1.0 + 1.5 * r), 2.0 * da};
    return saupe_from_axes(values, R);
}

}  // namespace kavo

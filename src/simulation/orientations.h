// Orientation sampling, rotations and the per-orientation order-matrix lists.
#pragma once

#include <array>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "core/allocate.h"
#include "core/constants.h"
#include "core/limits.h"
#include "core/parallel.h"
#include "core/records.h"

namespace kavo {

// Degrees to radians with the simulation's ten-digit pi.
inline constexpr double pi_simulation = pi_ten_digits;

using OrientationList = UnsetVector<double>;

// Rows 1..n (row 0 unused): eulerangle[k] = {_, theta, phi, psi} in degrees,
// and the five order-matrix elements of each orientation.
struct Orientations {
    std::vector<std::array<double, 4>> eulerangle{std::array<double, 4>{}};
    OrientationList szz_orient{0.0}, sxx_yy_orient{0.0}, sxy_orient{0.0}, sxz_orient{0.0},
        syz_orient{0.0};
    int n() const { return static_cast<int>(eulerangle.size()) - 1; }
};

// Number of phi steps of a theta band with t = digit_phi * sin(theta):
// rounds up only when the fractional part is above one half.
int phi_step_count(double t);

int grid_orientation_sampling(int digit_theta, int digit_phi, int digit_psi, Orientations& o);

// Vectors are double[4] used at 1..3.
void rotate_vector(double theta, double phi, double psi, const double input_vector[4],
                   double rotated_vector[4]);
void rotate_coorsystem(double theta, double phi, double psi, double x_axis_tensor[4],
                       double y_axis_tensor[4], double z_axis_tensor[4]);

// Order-matrix elements from the third components of the axis vectors.
double Szz(const double tensor_zaxis[4]);
double Sxx(const double tensor_xaxis[4]);
double Syy(const double tensor_yaxis[4]);
double Sxy(const double tensor_xaxis[4], const double tensor_yaxis[4]);
double Sxz(const double tensor_xaxis[4], const double tensor_zaxis[4]);
double Syz(const double tensor_yaxis[4], const double tensor_zaxis[4]);

// Trace test of orientation i: a sum above 1e-15 ends the run with two
// lines on standard output.
void check_traceless(int i, double test1, double test2, double szz_i);

// The per-orientation lists, orientations spread over the pool's threads.
void setup_lists(Orientations& o, ThreadPool* pool = nullptr);
void check_Saupe_uniformity(const Orientations& o, Saupe& saupe);

}  // namespace kavo

// Orientation sampling, rotations and the per-orientation order-matrix lists.
#pragma once

#include <array>
#include <vector>

#include "driver/types.h"

namespace kavo {

// Rows 1..n (row 0 unused): eulerangle[k] = {_, theta, phi, psi} in degrees,
// and the five order-matrix elements of each orientation.
struct Orientations {
    std::vector<std::array<double, 4>> eulerangle{std::array<double, 4>{}};
    std::vector<double> szz_orient{0.0}, sxx_yy_orient{0.0}, sxy_orient{0.0},
        sxz_orient{0.0}, syz_orient{0.0};
    int n() const { return static_cast<int>(eulerangle.size()) - 1; }
};

int grid_orientation_sampling(int digit_theta, int digit_phi, int digit_psi, Orientations& o);

// Vectors are double[4] used at 1..3.
void rotate_vector(double theta, double phi, double psi, const double input_vector[4],
                   double rotated_vector[4]);
void rotate_coorsystem(double theta, double phi, double psi, double x_axis_tensor[4],
                       double y_axis_tensor[4], double z_axis_tensor[4]);

void setup_lists(Orientations& o);
void check_Saupe_uniformity(const Orientations& o, Saupe& saupe);

} // namespace kavo

// Molecule frame: centre, shift to the origin, extreme atom distances.
#pragma once

#include <vector>

namespace kavo {

// Mean of x/y/z[1..n] into center_of_mass[1..3]; returns n as a double.
double calculate_center_mass(int no_of_masses, const std::vector<double>& x,
                             const std::vector<double>& y, const std::vector<double>& z,
                             double center_of_mass[4]);

void shift_coordinate_system(const double new_origin[4], int no_atoms, std::vector<double>& x,
                             std::vector<double>& y, std::vector<double>& z);

void calculate_extreme_length(int no_atoms, const std::vector<double>& x,
                              const std::vector<double>& y, const std::vector<double>& z,
                              double& max_distance, double& min_distance);

}  // namespace kavo

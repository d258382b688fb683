// Euler angles (z-y-z, degrees) of one tensor frame.
#pragma once

#include "core/constants.h"

namespace kavo {

// pi as used for every radian/degree conversion of the tensor angles.
inline constexpr double euler_pi = pi_eight_digits;

// M[1..3][1..3] has the unit axes X, Y, Z of the frame as columns 1, 2, 3.
// angles[1..3] receive alpha, beta, gamma with M^T = Rz(alpha) Ry(beta) Rz(gamma);
// beta in [0, 180], alpha and gamma in [0, 360].
void inv_euler(const double M[4][4], double angles[4]);

}  // namespace kavo

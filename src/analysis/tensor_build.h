// Order vectors built from a tensor as a user gives it: an order matrix,
// principal values on given axes, or Da(NH), R and the Euler angles that the
// report prints.
#pragma once

#include "core/records.h"

namespace kavo {

// The order vector (Szz, Sxx - Syy, Sxy, Sxz, Syz) of a symmetric matrix,
// rows and columns x, y, z (its trace is not looked at).
Saupe saupe_of_matrix(const double S[3][3]);

// S = sum over k of values[k] * axes[k] axes[k]^T: principal values on the
// unit vectors axes[k] (in the order the caller gives them).
Saupe saupe_from_axes(const double values[3], const double axes[3][3]);

// R = Rz(alpha) Ry(beta) Rz(gamma), angles in degrees: its rows are the
// tensor's x, y and z axes in the structure's coordinates.
void euler_rotation(double alpha_deg, double beta_deg, double gamma_deg, double R[3][3]);

// The tensor of Da(NH) in Hz, R = Dr/Da and one of the four Euler-angle
// triples of its frame: principal values Azz = 2 Da, Ayy = -Da (1 + 3R/2),
// Axx = -Da (1 - 3R/2), with Da = Da(NH) / 21523.11 Hz.
Saupe saupe_from_euler(double da_nh_hz, double r, double alpha_deg, double beta_deg,
                       double gamma_deg);

}  // namespace kavo

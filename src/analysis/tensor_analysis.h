// Tensor analysis: eigen-system, axial and rhombic components and the Euler
// angles of the four equivalent frames of an order matrix.
#pragma once

#include "core/records.h"

namespace kavo {

// Da of the order matrix expressed as an N-H coupling in Hz.
inline constexpr double da_to_nh_hz = 21523.110491698444;

// The whole analysis of one order vector.
TensorAnalysis analyse_tensor(const Saupe& saupe);

// Order matrix -> sorted eigen-system (indices 0..2, eigenvectors in columns
// z, y, x) and the Euler angles of the four equivalent frames. Returns 0.
int saupe2euler(const Saupe& saupe, double alphalist[4], double betalist[4], double gammalist[4],
                double eigVec[3][3], double eigVal[3]);

// Axial and rhombic components from the eigenvalues. Returns 0.
int pca_tensor(const double eigVal[3], double& da, double& dr);

// Da and Dr from the principal values on the axes z, y, x as given (no sorting).
void axial_rhombic(double azz, double ayy, double axx, double& da, double& dr);

// Da as an N-H coupling in Hz, and the rhombicity R = Dr/Da (0 when Da is 0).
inline double da_nh_hz(double da) { return da * da_to_nh_hz; }
inline double rhombicity(double da, double dr) { return da == 0.0 ? 0.0 : dr / da; }

// The traceless symmetric order matrix, rows and columns x, y, z.
void order_matrix(const Saupe& saupe, double S[3][3]);

}  // namespace kavo

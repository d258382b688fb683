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

// The traceless symmetric order matrix, rows and columns x, y, z.
void order_matrix(const Saupe& saupe, double S[3][3]);

}  // namespace kavo

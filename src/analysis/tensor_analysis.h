// Tensor analysis and report.
#pragma once

#include "core/records.h"

namespace kavo {

// Analyses the order vector and prints the magnitude and orientation sections.
int analyzeSaupe(const Saupe& saupe, TensorAnalysis& result);

// Prints the eigen-system section when flag > 0 (with the matrix for 2).
void print_eigensystem(int flag, const Saupe& saupe, const double eigVal[3],
                       const double eigVec[3][3]);

// Order matrix -> sorted eigen-system (indices 0..2, eigenvectors in columns
// z, y, x) and the Euler angles of the four equivalent frames. Returns 0.
int saupe2euler(const Saupe& saupe, double alphalist[4], double betalist[4],
                double gammalist[4], double eigVec[3][3], double eigVal[3]);

// Axial and rhombic components from the eigenvalues. Returns 0.
int pca_tensor(const double eigVal[3], double& da, double& dr);

// Prints the magnitude and orientation sections. Returns 0.
int print_analyzation(double da, double dr, const double alphalist[4],
                      const double betalist[4], const double gammalist[4]);

} // namespace kavo

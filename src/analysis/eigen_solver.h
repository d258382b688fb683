// Eigen-decomposition of a real symmetric 3x3 matrix (cyclic Jacobi) and
// ordering of the eigen-system by decreasing magnitude. Matrices and vectors
// are indexed 1..3; index 0 is left aside.
#pragma once

namespace kavo {

// Diagonalises a[1..3][1..3]. The strict upper triangle of `a` is destroyed
// (all zero on return); diagonal and lower triangle stay. d[1..3] receives
// the eigenvalues, the columns of v the eigenvectors, nrot the rotation count.
// Ends the run through nrerror when 50 sweeps do not converge.
void jacobirx(double a[4][4], double d[4], double v[4][4], int& nrot);

// Orders (eigenvalue, eigenvector column) pairs by decreasing |eigenvalue|
// with three strict compare-and-exchange steps; equal magnitudes keep their
// order. Returns 0.
int sort_eigensystem(double eigVal[4], double eigVec[4][4]);

}  // namespace kavo

// Tensor analysis and report.
#pragma once

#include "driver/types.h"

namespace kavo {

// Analyses the order vector and prints the magnitude and orientation sections.
int analyzeSaupe(const Saupe& saupe, TensorAnalysis& result);

// Prints the eigen-system section when flag > 0 (with the matrix for 2).
void print_eigensystem(int flag, const Saupe& saupe, const double eigVal[3],
                       const double eigVec[3][3]);

} // namespace kavo

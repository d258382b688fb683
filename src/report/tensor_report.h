// The text report's tensor sections: magnitude, orientation and, on request,
// the eigen-system.
#pragma once

#include <cstdio>

#include "core/records.h"

namespace kavo {

// Prints the magnitude and orientation sections. Returns 0.
int print_analyzation(double da, double dr, const double alphalist[4], const double betalist[4],
                      const double gammalist[4], std::FILE* out = stdout);

// Prints the eigen-system section when flag > 0 (with the matrix for 2).
void print_eigensystem(int flag, const Saupe& saupe, const double eigVal[3],
                       const double eigVec[3][3], std::FILE* out = stdout);

// Both sections of one analysed tensor, as the report shows them.
void print_tensor(const TensorAnalysis& t, int pr_eigen, const Saupe& saupe,
                  std::FILE* out = stdout);

// Analyses the order vector and prints the magnitude and orientation sections.
int analyzeSaupe(const Saupe& saupe, TensorAnalysis& result);

}  // namespace kavo

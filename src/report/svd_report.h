// The text report's lines of the SVD fit.
#pragma once

#include <cstdio>

#include "comparison/svd_fit.h"

namespace kavo {

// "\n\nSVD\n===\n"
void print_svd_heading(std::FILE* out = stdout);

// The fit's lines: count, failure notes and the out-of-range rows.
void print_svd_fit(const SvdFit& fit, std::FILE* out = stdout);

// Fits, prints the fit's lines and writes the fitted order vector; returns m.
int svd_simple(const SvdInput& in, Saupe& saupe);

}  // namespace kavo

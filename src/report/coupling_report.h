// The text report's comparison section: statistics and one line per coupling.
#pragma once

#include <cstdio>

#include "comparison/coupling_comparison.h"
#include "core/records.h"

namespace kavo {

// The section heading (printed before the statistics are computed, so that a
// failure there leaves it standing).
void print_comparison_heading(std::FILE* out = stdout);

// The statistics and the table of the section.
void print_comparison_body(const Comparison& c, std::FILE* out = stdout);

// Compares and prints the whole section for the tensor `saupe`.
void comp_meas_pred(const Saupe& saupe, const Couplings& couplings);

}  // namespace kavo

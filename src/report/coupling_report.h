// The text report's comparison section: statistics and one line per coupling.
#pragma once

#include <cstdio>

#include "comparison/coupling_comparison.h"
#include "core/records.h"

namespace kavo {

// The section heading (printed before the statistics are computed, so that a
// failure there leaves it standing).
void print_comparison_heading(std::FILE* out = stdout);

// The statistics and the table of the section; with `more`, the further
// statistics (c.more) under the printed ones.
void print_comparison_body(const Comparison& c, std::FILE* out = stdout, bool more = false);

// The further statistics: Q per type, Q normalised by the tensor, chi-square.
void print_more_statistics(const MoreStatistics& m, std::FILE* out);

// Compares and prints the whole section for the tensor `saupe`.
void comp_meas_pred(const Saupe& saupe, const Couplings& couplings);

}  // namespace kavo

// The text report's sections on what the run found beyond the plain fit
// (free Q, outliers, a fit of fixed magnitude, a given tensor, domains, the
// prediction against the fit) and on further media; each is printed only
// when its figures are there (when its option asked for them).
#pragma once

#include <cstdio>

#include "run/run.h"

namespace kavo {

// What the text report shows beyond the sections it always prints.
struct TextOptions {
    bool statistics = false;       // --statistics: Q per type, normalised Q, chi-square
    bool compare_tensors = false;  // --compare-tensors: the prediction against the fit
};

// The sections of one coupling set's analysis, in a fixed order.
void print_set_analysis(const SetAnalysis& a, const TextOptions& options, int pr_eigen,
                        std::FILE* out);

// Each further medium as the first one's sections, then the angles between
// the media's fits.
void print_further_media(const RunResult& r, const TextOptions& options, std::FILE* out);

}  // namespace kavo

// SVD fit of an order matrix to the measured couplings.
#pragma once

#include <vector>

#include "core/settings.h"
#include "core/records.h"

namespace kavo {

// Measured couplings gathered for the fit, positions 0..count-1.
struct SvdInput {
    std::vector<float> x1, y1, z1, x2, y2, z2, dc2, dcmax_val, error;
    int count() const { return static_cast<int>(x1.size()); }
};

int setup_svd(const Couplings& couplings, const Settings& settings, SvdInput& in);

// Prints the fit's messages; writes the fitted order vector; returns m.
int svd_simple(const SvdInput& in, Saupe& saupe);

} // namespace kavo

// Synthetic N-H couplings for fitting tests: unit vectors on a golden-angle
// spiral over the sphere as bond vectors, each coupling computed from a
// known order vector by the prediction rule.
#pragma once

#include <cmath>

#include "comparison/coupling_comparison.h"
#include "comparison/svd_fit.h"
#include "input/coupling_types.h"

namespace kavo_test {

// `perturb(i, d)` gives the value stored for coupling i, whose exact value is d.
template <class Perturb>
kavo::SvdInput spiral_nh_couplings(const kavo::Saupe& saupe, int n, float error, Perturb perturb) {
    kavo::SvdInput in;
    const float dmax = static_cast<float>(kavo::maxDIPCOUP[0] * kavo::radiusInCubeDCTypes[0]);
    for (int i = 0; i < n; ++i) {
        const double z = 1.0 - (2.0 * i + 1.0) / n;
        const double rho = std::sqrt(1.0 - z * z), phi = 2.39996322972865332 * i;
        const double x = rho * std::cos(phi), y = rho * std::sin(phi);
        const double d = perturb(i, kavo::findD(x, y, z, dmax, saupe));
        in.x1.push_back(static_cast<float>(1.02 * x));
        in.y1.push_back(static_cast<float>(1.02 * y));
        in.z1.push_back(static_cast<float>(1.02 * z));
        in.x2.push_back(0.0f);
        in.y2.push_back(0.0f);
        in.z2.push_back(0.0f);
        in.dc2.push_back(static_cast<float>(d));
        in.dcmax_val.push_back(dmax);
        in.error.push_back(error);
        in.record.push_back(i + 1);
    }
    return in;
}

}  // namespace kavo_test

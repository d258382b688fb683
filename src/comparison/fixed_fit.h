// The orientation of a tensor of given magnitude and rhombicity fitted to
// measured couplings (Da and R fixed, three angles free): least squares on
// the scale of the SVD fit, by Levenberg-Marquardt from several starts.
#pragma once

#include "comparison/svd_fit.h"
#include "core/records.h"

namespace kavo {

struct OrientationFit {
    Saupe saupe{};
    // Sum of squared residuals over the rows of the fit, each coupling over
    // its type's full-scale value (the SVD fit's measure).
    double cost = 0.0;
    int starts = 0;  // orientations the search started from
};

// Whether Da(NH) (Hz) and R make an order matrix: 0 < |Da| <= 1/2 (Szz =
// 2 Da at most 1) and 0 <= R <= 2/3, the range R = Dr/Da is given in.
bool fixed_magnitude_ok(double da_nh_hz, double r);

// `start`: a tensor whose frame seeds the search (the SVD fit's); the frames
// that give its axes the fixed principal values in every order, and a fixed
// set of orientations spread over the sphere, are tried; the best is kept.
OrientationFit fit_orientation(const SvdInput& in, double da_nh_hz, double r, const Saupe& start);

}  // namespace kavo

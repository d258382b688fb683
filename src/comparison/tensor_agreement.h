// How far apart two alignment tensors are in orientation and in magnitude:
// the predicted against the fitted one, the tensors of two media, of two
// domains.
#pragma once

#include "core/records.h"

namespace kavo {

struct TensorAgreement {
    // <S1, S2> / (|S1| |S2|) of the order matrices (the five-dimensional
    // cosine: 1 for the same orientation and asymmetry, 0 for independent
    // media) and its arccosine in degrees.
    double cosine = 0.0, angle_deg = 0.0;
    // Between the z, y and x axes (lines: their signs do not count), degrees.
    double axis_deg[3]{};
    // The turn that takes the first principal frame onto the second, the
    // least of the four equivalent frames, degrees.
    double frame_deg = 0.0;
    // The generalised degree of order sqrt(2/3 sum S_ij^2) of each tensor.
    double gdo[2]{};
    // Second over first: Da, R and the degree of order (not finite when the
    // first is 0).
    double da_ratio = 0.0, r_ratio = 0.0, gdo_ratio = 0.0;
};

double generalised_degree_of_order(const Saupe& saupe);

TensorAgreement tensor_agreement(const Saupe& first, const TensorAnalysis& first_tensor,
                                 const Saupe& second, const TensorAnalysis& second_tensor);

}  // namespace kavo

/*
 * Measures how far two order tensors differ in orientation and size. The cosine and degrees of
 * order come from the order vectors, while the axis angles, frame turn and Da and R ratios come
 * from the two analyses, so each analysis must belong to the order vector passed with it. A zero
 * denominator yields NaN.
 */
#include "comparison/tensor_agreement.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "analysis/tensor_analysis.h"
#include "comparison/uncertainty.h"
#include "core/constants.h"

namespace kavo {

namespace {

constexpr double rad_to_deg = 180.0 / pi_double;

double frobenius_product(const Saupe& a, const Saupe& b) {
    double sa[3][3], sb[3][3];
    order_matrix(a, sa);
    order_matrix(b, sb);
    double sum = 0.0;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) sum += sa[i][j] * sb[i][j];
    return sum;
}

double ratio(double num, double den) {
    return den != 0.0 ? num / den : std::numeric_limits<double>::quiet_NaN();
}

// The frame's axes as rows (z, y, x), made right-handed.
void frame_of(const TensorAnalysis& t, double f[3][3]) {
    for (int k = 0; k < 3; ++k)
        for (int i = 0; i < 3; ++i) f[k][i] = t.eigVec[i][k];
    // z . (y x x) < 0: the x axis the other way round.
    const double* z = f[0];
    const double* y = f[1];
    const double* x = f[2];
    const double triple = z[0] * (y[1] * x[2] - y[2] * x[1]) - z[1] * (y[0] * x[2] - y[2] * x[0]) +
                          z[2] * (y[0] * x[1] - y[1] * x[0]);
    // An eigenvector's sign is arbitrary, so negating x keeps the same axis; turn_deg's trace
    // formula holds only between frames of equal handedness.
    if (triple < 0.0)
        for (int i = 0; i < 3; ++i) f[2][i] = -f[2][i];
}

double turn_deg(const TensorAnalysis& a, const TensorAnalysis& b) {
    double fa[3][3], fb[3][3];
    frame_of(a, fa);
    frame_of(b, fb);
    // The trace of the turn fb^T fa after flipping two axes of b: the four
    // right-handed frames of one tensor.
    double dot[3];
    for (int k = 0; k < 3; ++k)
        dot[k] = fa[k][0] * fb[k][0] + fa[k][1] * fb[k][1] + fa[k][2] * fb[k][2];
    // A half turn about one axis keeps its dot product and negates the other two. Dots (1, -1, -1)
    // give traces -1, 3, -1, -1; the largest, 3, means no turn.
    const double traces[4] = {dot[0] + dot[1] + dot[2], dot[0] - dot[1] - dot[2],
                              -dot[0] + dot[1] - dot[2], -dot[0] - dot[1] + dot[2]};
    const double best = *std::max_element(traces, traces + 4);
    // A turn by t has trace 1 + 2 cos t. Rounding can push the cosine just past 1, where acos
    // would give NaN.
    const double c = std::clamp(0.5 * (best - 1.0), -1.0, 1.0);
    return std::acos(c) * rad_to_deg;
}

}  // namespace

double generalised_degree_of_order(const Saupe& saupe) {
    // The diagonal (-0.5, -0.5, 1) has squares summing to 1.5, which gives 1.
    return std::sqrt(2.0 / 3.0 * frobenius_product(saupe, saupe));
}

TensorAgreement tensor_agreement(const Saupe& first, const TensorAnalysis& ta, const Saupe& second,
                                 const TensorAnalysis& tb) {
    TensorAgreement g;
    const double norms =
        std::sqrt(frobenius_product(first, first) * frobenius_product(second, second));
    g.cosine = ratio(frobenius_product(first, second), norms);
    g.angle_deg = std::acos(std::clamp(g.cosine, -1.0, 1.0)) * rad_to_deg;
    // With a zero tensor the angle is NaN like the cosine.
    if (!std::isfinite(g.cosine)) g.angle_deg = g.cosine;
    for (int k = 0; k < 3; ++k) {
        const double a[3] = {ta.eigVec[0][k], ta.eigVec[1][k], ta.eigVec[2][k]};
        const double b[3] = {tb.eigVec[0][k], tb.eigVec[1][k], tb.eigVec[2][k]};
        g.axis_deg[k] = axis_angle_deg(a, b);
    }
    g.frame_deg = turn_deg(ta, tb);
    g.gdo[0] = generalised_degree_of_order(first);
    g.gdo[1] = generalised_degree_of_order(second);
    g.da_ratio = ratio(tb.da, ta.da);
    g.r_ratio = ratio(tb.r, ta.r);
    g.gdo_ratio = ratio(g.gdo[1], g.gdo[0]);
    return g;
}

}  // namespace kavo

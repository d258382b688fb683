#include "comparison/coupling_comparison.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "comparison/statistics.h"
#include "input/coupling_types.h"

namespace kavo {

DipolarProducts dipolar_products(double x, double y, double z) {
    const double r = std::sqrt(x * x + y * y + z * z);
    if (r != 0.0) {
        x /= r;
        y /= r;
        z /= r;
    }
    return {0.5 * (3.0 * z * z - 1.0), 0.5 * (x * x - y * y), 2.0 * x * y, 2.0 * x * z,
            2.0 * y * z};
}

namespace {

double weighed(const DipolarProducts& c, double diVal, const Saupe& saupe) {
    return diVal * (c[0] * saupe[0] + c[1] * saupe[1] + c[2] * saupe[2] + c[3] * saupe[3] +
                    c[4] * saupe[4]);
}

}  // namespace

double findD(double x, double y, double z, double diVal, const Saupe& saupe) {
    return weighed(dipolar_products(x, y, z), diVal, saupe);
}

float coupling_from_products(const DipolarProducts& p, int type, const Saupe& saupe) {
    const float diVal = static_cast<float>(maxDIPCOUP[type] * radiusInCubeDCTypes[type]);
    return static_cast<float>(weighed(p, diVal, saupe));
}

Comparison comparison_rows(const Couplings& couplings, const std::function<float(int)>& predicted) {
    const int nodc = couplings.n();
    Comparison c;
    c.rows.reserve(static_cast<size_t>(std::max(nodc, 0)));
    for (int i = 1; i <= nodc; ++i) {
        ComparisonRow row;
        row.residue = couplings.residue[i];
        row.type = couplings.dcmax[i];
        row.has_vector = couplings.has_vector[i] != 0;
        row.value = couplings.dc[i];
        row.measured = row.value < not_measured;
        if (row.has_vector) row.predicted = predicted(i);
        c.rows.push_back(row);
    }
    scale_to_nh(c);
    return c;
}

Comparison predict_couplings(const Saupe& saupe, const Couplings& couplings) {
    return comparison_rows(couplings, [&](int i) {
        return coupling_from_products(
            dipolar_products(couplings.coor_x[i], couplings.coor_y[i], couplings.coor_z[i]),
            couplings.dcmax[i], saupe);
    });
}

void scale_to_nh(Comparison& c) {
    c.measured_nh.assign(1, 0.0f);
    c.predicted_nh.assign(1, 0.0f);
    c.sum_meas2 = c.diff_sum = c.diff_sum2 = 0.0;
    // Statistics run over couplings brought to the N-H scale: a coupling of
    // type t times dcNORMFACTORS[t], the ratio of the N-H maximal coupling to
    // that of type t. (Dividing, as once done, doubled CA-HA couplings with
    // the wrong sign and shrank C'-N ones eightfold.)
    for (const ComparisonRow& row : c.rows) {
        if (!(row.value < not_measured) || !row.has_vector) continue;
        const float dc_n = static_cast<float>(row.value * dcNORMFACTORS[row.type]);
        const float pred_n = static_cast<float>(row.predicted * dcNORMFACTORS[row.type]);
        c.measured_nh.push_back(dc_n);
        c.predicted_nh.push_back(pred_n);
        c.sum_meas2 += static_cast<double>(dc_n) * dc_n;
        const double d = static_cast<double>(pred_n) - dc_n;
        c.diff_sum += d;
        c.diff_sum2 += d * d;
    }
}

void compare_statistics(Comparison& c) {
    const int n = c.n_statistics();
    if (n < 3) return;
    ComparisonStatistics st;
    // The spread of the differences is never negative; rounding of the two
    // sums can make it a hair below zero when all differences are equal.
    const double spread = (c.diff_sum2 - c.diff_sum * c.diff_sum / n) / n;
    st.rmsd = static_cast<float>(std::sqrt(spread < 0.0 ? 0.0 : spread));
    st.q_factor = c.sum_meas2 != 0.0 ? std::sqrt(c.diff_sum2 / c.sum_meas2) : 0.0;
    pearsn(c.measured_nh.data(), c.predicted_nh.data(), n, st.r, st.prob, st.z);
    const std::vector<float> sig(c.measured_nh.size(), 0.0f);
    fit(c.measured_nh.data(), c.predicted_nh.data(), n, sig.data(), 0, st.offset, st.slope,
        st.offset_error, st.slope_error, st.chi2, st.fit_q);
    c.statistics = st;
}

Comparison compare_couplings(const Saupe& saupe, const Couplings& couplings) {
    Comparison c = predict_couplings(saupe, couplings);
    compare_statistics(c);
    return c;
}

}  // namespace kavo

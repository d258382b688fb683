#include "comparison/coupling_comparison.h"

#include <cmath>
#include <cstdio>
#include <vector>

#include "comparison/statistics.h"
#include "input/coupling_types.h"

namespace kavo {

namespace {

// A coupling of 1000 Hz or more marks a record that was not measured.
constexpr double not_measured = 1000.0;

// Comparison arrays are single precision; position 0 stays unused.
struct Normalised {
    std::vector<float> dc_te{0.0f}, pred_te{0.0f}, sig_te{0.0f};
    double sum_meas2 = 0.0, diff_dc_sum = 0.0, diff_dc_sum2 = 0.0;
    int n() const { return static_cast<int>(dc_te.size()) - 1; }
};

void print_statistics(const Normalised& nm) {
    const int n = nm.n();
    // The spread of the differences is never negative; rounding of the two
    // sums can make it a hair below zero when all differences are equal.
    const double spread = (nm.diff_dc_sum2 - nm.diff_dc_sum * nm.diff_dc_sum / n) / n;
    const float rmsd = static_cast<float>(std::sqrt(spread < 0.0 ? 0.0 : spread));
    const double Q_dip = nm.sum_meas2 != 0.0 ? std::sqrt(nm.diff_dc_sum2 / nm.sum_meas2) : 0.0;

    float r_stat = 0.0f, prob_stat = 0.0f, z_stat = 0.0f;
    pearsn(nm.dc_te.data(), nm.pred_te.data(), n, r_stat, prob_stat, z_stat);
    std::printf("[statistics over all dipolar couplings normalized to 1D(NH)]\n");
    std::printf("rmsd: %.2f [Hz]   corr r = %.2f   Q = %.2f\n", static_cast<double>(rmsd),
                static_cast<double>(r_stat), Q_dip);

    float offset = 0.0f, slope = 0.0f, siga = 0.0f, sigb = 0.0f, chi2 = 0.0f, q = 0.0f;
    fit(nm.dc_te.data(), nm.pred_te.data(), n, nm.sig_te.data(), 0, offset, slope, siga, sigb,
        chi2, q);
    std::printf("linear regression:      ");
    std::printf("offset:\t%.2f +/- %.2f [Hz]  slope: %.2f +/- %.2f\n",
                static_cast<double>(offset), static_cast<double>(siga),
                static_cast<double>(slope), static_cast<double>(sigb));
}

} // namespace

double findD(double x, double y, double z, double diVal, const Saupe& saupe) {
    const double r = std::sqrt(x * x + y * y + z * z);
    if (r != 0.0) {
        x /= r;
        y /= r;
        z /= r;
    }
    const double c0 = 0.5 * (3.0 * z * z - 1.0);
    const double c1 = 0.5 * (x * x - y * y);
    const double c2 = 2.0 * x * y;
    const double c3 = 2.0 * x * z;
    const double c4 = 2.0 * y * z;
    return diVal *
           (c0 * saupe[0] + c1 * saupe[1] + c2 * saupe[2] + c3 * saupe[3] + c4 * saupe[4]);
}

void comp_meas_pred(const Saupe& saupe, const Couplings& couplings) {
    const int nodc = couplings.n();
    const auto& dc = couplings.dc;
    const auto& type = couplings.dcmax;

    std::printf("\nComparison of predicted residual dipolar couplings with measured ones [Hz]\n");
    std::printf("==========================================================================\n");

    std::vector<float> predicted(static_cast<size_t>(nodc) + 1, 0.0f);
    for (int i = 1; i <= nodc; ++i) {
        if (!couplings.has_vector[i]) continue;
        const int t = type[i];
        const float diVal = static_cast<float>(maxDIPCOUP[t] * radiusInCubeDCTypes[t]);
        predicted[i] = static_cast<float>(
            findD(couplings.coor_x[i], couplings.coor_y[i], couplings.coor_z[i], diVal, saupe));
    }

    // Statistics run over couplings brought to the N-H scale: a coupling of
    // type t times dcNORMFACTORS[t], the ratio of the N-H maximal coupling to
    // that of type t. (Dividing, as once done, doubled CA-HA couplings with
    // the wrong sign and shrank C'-N ones eightfold.)
    Normalised nm;
    for (int i = 1; i <= nodc; ++i) {
        if (!(dc[i] < not_measured) || !couplings.has_vector[i]) continue;
        const int t = type[i];
        const float dc_n = static_cast<float>(dc[i] * dcNORMFACTORS[t]);
        const float pred_n = static_cast<float>(predicted[i] * dcNORMFACTORS[t]);
        nm.dc_te.push_back(dc_n);
        nm.pred_te.push_back(pred_n);
        nm.sig_te.push_back(0.0f);
        nm.sum_meas2 += static_cast<double>(dc_n) * dc_n;
        const double d = static_cast<double>(pred_n) - dc_n;
        nm.diff_dc_sum += d;
        nm.diff_dc_sum2 += d * d;
    }

    // The significance of r needs one degree of freedom.
    if (nm.n() < 3)
        std::printf("[statistics need at least 3 measured dipolar couplings]\n");
    else
        print_statistics(nm);

    std::printf("\n");
    std::printf("resid  [DC type]    predicted    measured     pred. - meas.\n");
    std::printf("-----  ---------    ---------    --------     -------------\n");
    for (int i = 1; i <= nodc; ++i) {
        const int res = couplings.residue[i];
        const int t = type[i];
        const bool measured = dc[i] < not_measured;
        if (!couplings.has_vector[i]) {
            if (measured)
                std::printf("%d        [%d]        p:       --   m:%8.2f     diff:    --\n", res, t,
                            dc[i]);
            else
                std::printf("%d        [%d]        p:       --   m:     --      diff:    --\n", res,
                            t);
        } else if (measured) {
            std::printf("%d        [%d]        p: %8.2f   m:%8.2f     diff:%7.2f\n", res, t,
                        static_cast<double>(predicted[i]), dc[i],
                        static_cast<double>(predicted[i]) - dc[i]);
        } else {
            std::printf("%d        [%d]        p: %8.2f   m:     --      diff:    --\n", res, t,
                        static_cast<double>(predicted[i]));
        }
    }
}

} // namespace kavo

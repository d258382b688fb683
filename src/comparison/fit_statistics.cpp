/*
 * Computes figures beyond the printed statistics: Q per coupling type, rms and chi-square of a
 * finished comparison, a cross-validated Q, and Grubbs' test for outlying couplings. The last two
 * refit the tensor on subsets of rows: free_q predicts rows left out of the fit, while
 * grubbs_outliers judges rows that took part in it. Residuals of different coupling types are
 * pooled on the N-H scale. The critical values of the test come from inverting Student's t tail
 * numerically, which rests on the incomplete beta function.
 */
#include "comparison/fit_statistics.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

#include "analysis/tensor_analysis.h"
#include "comparison/uncertainty.h"
#include "input/coupling_types.h"

namespace kavo {

namespace {

constexpr double nan_value = std::numeric_limits<double>::quiet_NaN();
constexpr std::uint64_t method_free_q = 3;

// Each row's measured and predicted coupling on the N-H scale.
struct Scaled {
    std::vector<double> measured, predicted;
};

// Root of the summed squared differences over the summed squared measured values. Measured 3, 4
// and predicted 3, 5 give sqrt(1 / 25) = 0.2. All-zero or empty input gives 0 instead of dividing
// by zero.
double q_of(const std::vector<double>& measured, const std::vector<double>& predicted) {
    double diff2 = 0.0, meas2 = 0.0;
    for (size_t i = 0; i < measured.size(); ++i) {
        const double d = predicted[i] - measured[i];
        diff2 += d * d;
        meas2 += measured[i] * measured[i];
    }
    return meas2 != 0.0 ? std::sqrt(diff2 / meas2) : 0.0;
}

// ln of the regularised incomplete beta function's continued fraction
// (modified Lentz), in double precision.
double beta_fraction(double a, double b, double x) {
    constexpr double tiny = 1e-300, eps = 1e-15;
    const double qab = a + b, qap = a + 1.0, qam = a - 1.0;
    double c = 1.0, d = 1.0 - qab * x / qap;
    // Here and below, a denominator close to zero is replaced by tiny so that the next division
    // stays finite.
    if (std::fabs(d) < tiny) d = tiny;
    d = 1.0 / d;
    double h = d;
    // Each pass multiplies h by the factors of two successive terms of the fraction. It ends once
    // the second factor is 1 to within eps, or after 10000 passes with the value reached.
    for (int m = 1; m <= 10000; ++m) {
        const double m2 = 2.0 * m;
        double aa = m * (b - m) * x / ((qam + m2) * (a + m2));
        d = 1.0 + aa * d;
        if (std::fabs(d) < tiny) d = tiny;
        c = 1.0 + aa / c;
        if (std::fabs(c) < tiny) c = tiny;
        d = 1.0 / d;
        h *= d * c;
        aa = -(a + m) * (qab + m) * x / ((a + m2) * (qap + m2));
        d = 1.0 + aa * d;
        if (std::fabs(d) < tiny) d = tiny;
        c = 1.0 + aa / c;
        if (std::fabs(c) < tiny) c = tiny;
        d = 1.0 / d;
        const double del = d * c;
        h *= del;
        if (std::fabs(del - 1.0) < eps) break;
    }
    return h;
}

// I_x(a, b).
double incomplete_beta(double a, double b, double x) {
    if (x <= 0.0) return 0.0;
    if (x >= 1.0) return 1.0;
    // Formed from logarithms, as the gamma functions themselves would overflow for large
    // arguments.
    const double front = std::exp(std::lgamma(a + b) - std::lgamma(a) - std::lgamma(b) +
                                  a * std::log(x) + b * std::log1p(-x));
    // The fraction converges quickly below this bound; above it the symmetry I_x(a, b) = 1 -
    // I_(1-x)(b, a) is used. For a = 5, b = 0.5 the switch is at 6 / 7.5 = 0.8.
    if (x < (a + 1.0) / (a + b + 2.0)) return front * beta_fraction(a, b, x) / a;
    return 1.0 - front * beta_fraction(b, a, 1.0 - x) / b;
}

// P(T > t) for t >= 0.
double t_upper_tail(double t, double dof) {
    // At t = 0 the argument is 1 and the tail is 1/2; for t = 1 and dof = 1 it is 0.5 * I_0.5(0.5,
    // 0.5) = 0.25.
    return 0.5 * incomplete_beta(0.5 * dof, 0.5, dof / (dof + t * t));
}

// The residuals of a fit to the rows `rows` of `in`, N-H scale.
std::vector<double> residuals_nh(const SvdInput& in, const Saupe& saupe) {
    const double nh = maxDIPCOUP[0] * radiusInCubeDCTypes[0];
    std::vector<double> r(static_cast<size_t>(in.count()));
    for (int i = 0; i < in.count(); ++i) {
        const double scale = nh / in.dcmax_val[i];
        r[static_cast<size_t>(i)] = (back_calculated(in, i, saupe) - in.dc2[i]) * scale;
    }
    return r;
}

}  // namespace

// Needs the scaled vectors and sums of scale_to_nh, which it reads but does not recompute.
void add_more_statistics(Comparison& c, const Couplings& couplings, const TensorAnalysis& tensor,
                         int parameters) {
    MoreStatistics m;
    m.parameters = parameters;
    // The rows of the statistics are the measured rows with a vector, in order.
    std::vector<double> by_type_meas[no_dc_types], by_type_pred[no_dc_types];
    size_t k = 1;
    double chi2 = 0.0;
    for (size_t i = 0; i < c.rows.size(); ++i) {
        const ComparisonRow& row = c.rows[i];
        if (!row.measured || !row.has_vector || k >= c.measured_nh.size()) continue;
        if (row.type >= 0 && row.type < no_dc_types) {
            by_type_meas[row.type].push_back(c.measured_nh[k]);
            by_type_pred[row.type].push_back(c.predicted_nh[k]);
        }
        ++k;
        // Rows count from 0 and coupling records from 1, so row 0 reads error[1].
        const size_t rec = i + 1;
        const double e = rec < couplings.error.size() ? couplings.error[rec] : nan_value;
        if (std::isfinite(e) && e > 0.0) {
            // Taken on the coupling's own scale, not the N-H one, to match the error given with
            // the value.
            const double d = (static_cast<double>(row.predicted) - row.value) / e;
            chi2 += d * d;
            ++m.n_errors;
        }
    }
    for (int t = 0; t < no_dc_types; ++t)
        if (!by_type_meas[t].empty())
            m.per_type.push_back({t, static_cast<int>(by_type_meas[t].size()),
                                  q_of(by_type_meas[t], by_type_pred[t])});
    const int n = c.n_statistics();
    m.rms = n > 0 ? std::sqrt(c.diff_sum2 / n) : nan_value;
    // With da_nh_hz = 10 and r = 0 this is 10 * sqrt(0.8) = 8.94, so an rms of 0.894 gives 0.1.
    const double scale =
        std::fabs(tensor.da_nh_hz) * std::sqrt((4.0 + 3.0 * tensor.r * tensor.r) / 5.0);
    m.q_normalised = scale != 0.0 ? m.rms / scale : nan_value;
    if (m.n_errors > 0) {
        m.chi2 = chi2;
        // Left empty without spare degrees of freedom: 7 errors and 5 parameters divide by 2, 5
        // errors and 5 parameters give none.
        if (m.n_errors > parameters) m.reduced_chi2 = chi2 / (m.n_errors - parameters);
    }
    c.more = std::move(m);
}

std::vector<int> free_q_folds(int n, int folds, std::uint64_t seed) {
    std::vector<int> order(static_cast<size_t>(std::max(n, 0)));
    std::iota(order.begin(), order.end(), 0);
    ReplicaRandom rng(seed, method_free_q, 0);
    // Fisher-Yates shuffle; dealing the shuffled rows out in turn then makes fold sizes differ by
    // at most one. Seven rows in 3 folds give sizes 3, 2 and 2.
    for (int i = n - 1; i > 0; --i)
        std::swap(order[static_cast<size_t>(i)], order[static_cast<size_t>(rng.below(i + 1))]);
    std::vector<int> fold(order.size());
    for (size_t p = 0; p < order.size(); ++p)
        fold[static_cast<size_t>(order[p])] = static_cast<int>(p % static_cast<size_t>(folds));
    return fold;
}

std::optional<FreeQ> free_q(const SvdInput& in, int folds, std::uint64_t seed) {
    const int n = in.count();
    // Size of the largest fold, n / folds rounded up: 7 rows in 3 folds give 3, leaving 4 to fit.
    // That smallest training set must still reach min_svd_couplings.
    const int largest = folds > 0 ? (n + folds - 1) / folds : n;
    if (folds < 2 || n - largest < min_svd_couplings) return std::nullopt;
    FreeQ f;
    f.folds = folds;
    f.seed = seed;
    f.n = n;
    f.fold = free_q_folds(n, folds, seed);
    const double nh = maxDIPCOUP[0] * radiusInCubeDCTypes[0];
    std::vector<double> measured(static_cast<size_t>(n)), predicted(static_cast<size_t>(n));
    for (int k = 0; k < folds; ++k) {
        std::vector<int> train, test;
        for (int i = 0; i < n; ++i)
            (f.fold[static_cast<size_t>(i)] == k ? test : train).push_back(i);
        // The tensor is fitted without the fold's rows, so their predictions are independent of
        // their measured values. Each row is in exactly one fold, which fills both vectors by the
        // end.
        const Saupe s = svd_fit(svd_rows(in, train)).saupe;
        for (int i : test) {
            const double scale = nh / in.dcmax_val[i];
            measured[static_cast<size_t>(i)] = in.dc2[i] * scale;
            predicted[static_cast<size_t>(i)] = back_calculated(in, i, s) * scale;
        }
    }
    f.q = q_of(measured, predicted);
    return f;
}

double student_t_upper_quantile(double p, double dof) {
    // P(T > t) falls from 1/2 at 0: bisect on [0, hi] once hi is beyond it.
    double lo = 0.0, hi = 1.0;
    while (t_upper_tail(hi, dof) > p && hi < 1e300) hi *= 2.0;
    // Halves the bracket to a relative width of 1e-15. For p = 0.1 and dof = 1 the doubling above
    // stops at hi = 4, and the result is about 3.08.
    for (int i = 0; i < 2000 && hi - lo > 1e-15 * hi; ++i) {
        const double mid = 0.5 * (lo + hi);
        (t_upper_tail(mid, dof) > p ? lo : hi) = mid;
    }
    return 0.5 * (lo + hi);
}

double grubbs_critical(int n, double alpha) {
    // Two-sided: alpha is shared among n points and two directions. For n = 10 and alpha = 0.05, p
    // is 0.0025 with 8 degrees of freedom, and the critical value is about 2.29. n must exceed 2.
    const double t = student_t_upper_quantile(alpha / (2.0 * n), n - 2.0);
    return (n - 1.0) / std::sqrt(static_cast<double>(n)) * std::sqrt(t * t / (n - 2.0 + t * t));
}

OutlierTest grubbs_outliers(const SvdInput& in, double alpha) {
    OutlierTest test;
    test.alpha = alpha;
    test.kept.resize(static_cast<size_t>(in.count()));
    std::iota(test.kept.begin(), test.kept.end(), 0);
    // Removes at most one row per pass and refits, because an outlier pulls the tensor and shifts
    // the other residuals. Each pass shortens kept or leaves the loop, so it ends.
    while (true) {
        const int n = static_cast<int>(test.kept.size());
        if (n < 3) break;
        const SvdInput rows = svd_rows(in, test.kept);
        const Saupe s = svd_fit(rows).saupe;
        const std::vector<double> r = residuals_nh(rows, s);
        double mean = 0.0;
        for (double v : r) mean += v;
        mean /= n;
        double ss = 0.0;
        for (double v : r) ss += (v - mean) * (v - mean);
        const double sd = std::sqrt(ss / (n - 1));
        size_t worst = 0;
        for (size_t i = 1; i < r.size(); ++i)
            if (std::fabs(r[i] - mean) > std::fabs(r[worst] - mean)) worst = i;
        // Identical residuals have no spread; g = 0 then ends the test.
        const double g = sd > 0.0 ? std::fabs(r[worst] - mean) / sd : 0.0;
        const double critical = grubbs_critical(n, alpha);
        if (!(g > critical)) break;
        // The row is an outlier by the test but stays in kept, since a fit without it would have
        // too few couplings; the flag records this.
        if (n - 1 < min_svd_couplings) {
            test.stopped_at_minimum = true;
            break;
        }
        // worst is a position within the current subset, and kept maps it to the row of `in`: with
        // kept = 0, 2, 3 and worst = 1, the row is 2.
        const int row = test.kept[worst];
        OutlierStep step;
        step.row = row;
        step.record = in.record.empty() ? 0 : in.record[static_cast<size_t>(row)];
        step.value = in.dc2[row];
        // Stored on the coupling's own scale, unlike the N-H scaled residuals that g is computed
        // from.
        step.residual = back_calculated(rows, static_cast<int>(worst), s) - in.dc2[row];
        step.g = g;
        step.critical = critical;
        step.n = n;
        test.removed.push_back(step);
        test.kept.erase(test.kept.begin() + static_cast<std::ptrdiff_t>(worst));
    }
    return test;
}

}  // namespace kavo

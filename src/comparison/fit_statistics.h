// Statistics beyond the comparison report: Q per coupling type, Q normalised
// by the tensor, chi-square against the file's errors, a free Q by k-fold
// cross-validation, and outliers by Grubbs' test on a fit's residuals.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "comparison/coupling_comparison.h"
#include "comparison/svd_fit.h"
#include "core/records.h"

namespace kavo {

// Fills c.more from the comparison's rows (c as compare_couplings leaves it)
// against `tensor`, the tensor the couplings were predicted from; the file's
// errors come from `couplings`, the records of the rows. `parameters`: what
// was fitted to the couplings (5 for an SVD fit, 3 for the orientation alone,
// 0 for a tensor not fitted to them).
void add_more_statistics(Comparison& c, const Couplings& couplings, const TensorAnalysis& tensor,
                         int parameters);

// Each coupling predicted by a fit to the others: the fit's rows split into
// `folds` folds, each left out in turn.
struct FreeQ {
    int folds = 0;
    std::uint64_t seed = 0;
    int n = 0;  // couplings predicted (every row of the fit)
    // sqrt(sum (predicted - measured)^2 / sum measured^2) on the N-H scale.
    double q = 0.0;
    std::vector<int> fold;  // fold 0..folds-1 of each row of the fit
};

// The fold of each of n rows: a shuffle fixed by the seed, dealt out in turn,
// so that fold sizes differ by one at most.
std::vector<int> free_q_folds(int n, int folds, std::uint64_t seed);

// Empty when a fold would leave fewer than min_svd_couplings to fit (or
// folds < 2).
std::optional<FreeQ> free_q(const SvdInput& in, int folds, std::uint64_t seed);

// t with P(T > t) = p for Student's t with `dof` degrees of freedom
// (0 < p < 1, dof > 0).
double student_t_upper_quantile(double p, double dof);

// The critical value of Grubbs' two-sided test for n values at level alpha.
double grubbs_critical(int n, double alpha);

// One coupling removed by the test: its row in the fit it was found in and
// in the first fit, its value, the fit's residual (back-calculated minus
// measured, Hz of its type) and the test's statistic against its critical
// value (on the N-H scale).
struct OutlierStep {
    int row = 0;                // row of the first fit (SvdInput), 0..m-1
    int record = 0;             // coupling record, 1..n
    int residue = 0, type = 0;  // of the record (filled by the caller that knows the records)
    double value = 0.0, residual = 0.0;
    double g = 0.0, critical = 0.0;
    int n = 0;  // couplings in the fit it was found in
};

struct OutlierTest {
    double alpha = 0.05;
    std::vector<OutlierStep> removed;  // in the order found
    // The test stopped because the next fit would have fewer than
    // min_svd_couplings couplings, not because nothing lay beyond.
    bool stopped_at_minimum = false;
    std::vector<int> kept;  // rows of the first fit left
};

// Fit, test the largest residual, remove it if it lies beyond the critical
// value, refit; until nothing lies beyond.
OutlierTest grubbs_outliers(const SvdInput& in, double alpha);

}  // namespace kavo

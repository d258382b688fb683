// Coupling prediction from an order vector and its comparison with the
// measured couplings: per-coupling rows and the statistics on the N-H scale.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <vector>

#include "core/constants.h"
#include "core/records.h"

namespace kavo {

double findD(double x, double y, double z, double diVal, const Saupe& saupe);

// The five products of a bond's unit vector that the order vector weighs:
// (3z^2 - 1)/2, (x^2 - y^2)/2, 2xy, 2xz, 2yz. A coupling is linear in them,
// so an ensemble's couplings under one tensor follow from their average.
using DipolarProducts = std::array<double, 5>;
DipolarProducts dipolar_products(double x, double y, double z);

// The coupling of type `type` (single precision, as predicted) of a bond with
// these products under an order vector.
float coupling_from_products(const DipolarProducts& p, int type, const Saupe& saupe);

// One coupling record, in file order.
struct ComparisonRow {
    int residue = 0;
    int type = 0;
    bool has_vector = false;  // false: nothing predicted
    bool measured = false;    // the value is below the "not measured" mark
    float predicted = 0.0f;   // Hz; 0 without a bond vector
    double value = 0.0;       // the value of the file, Hz
};

// Statistics over the couplings brought to the N-H scale (single precision,
// as the report prints them).
struct ComparisonStatistics {
    float rmsd = 0.0f;
    float r = 0.0f, prob = 0.0f, z = 0.0f;  // Pearson's r, its significance, Fisher's z
    double q_factor = 0.0;
    float offset = 0.0f, offset_error = 0.0f, slope = 0.0f, slope_error = 0.0f;
    float chi2 = 0.0f, fit_q = 0.0f;
};

// Q of the couplings of one type (on its own scale, which Q does not see).
struct TypeQ {
    int type = 0, n = 0;
    double q = 0.0;
};

// Figures beyond the printed statistics (comparison/fit_statistics.h).
struct MoreStatistics {
    std::vector<TypeQ> per_type;  // every type with measured couplings, in type order
    double rms = 0.0;             // root mean square of predicted - measured, N-H scale, Hz
    // rms / (|Da(NH)| sqrt((4 + 3 R^2) / 5)) of the tensor compared: the rms
    // over that of the tensor's couplings for isotropic bond directions.
    double q_normalised = 0.0;
    int n_errors = 0;    // couplings with an error of their own (the file's, above 0)
    int parameters = 0;  // of the tensor fitted to the couplings (0: none)
    // sum ((predicted - measured) / error)^2 over those couplings, and over
    // n_errors - parameters.
    std::optional<double> chi2, reduced_chi2;
};

struct Comparison {
    std::vector<ComparisonRow> rows;
    // Measured couplings with a vector, on the N-H scale, positions 1..n
    // (slot 0 unused, as the statistics read them).
    std::vector<float> measured_nh{0.0f}, predicted_nh{0.0f};
    double sum_meas2 = 0.0, diff_sum = 0.0, diff_sum2 = 0.0;
    // Empty below 3 couplings: the significance of r needs one degree of freedom.
    std::optional<ComparisonStatistics> statistics;
    std::optional<MoreStatistics> more;

    int n_statistics() const { return static_cast<int>(measured_nh.size()) - 1; }
};

// The rows and the N-H scaled couplings; no statistics yet.
Comparison predict_couplings(const Saupe& saupe, const Couplings& couplings);

// The same rows with the prediction of each coupling with a vector (record i)
// given by `predicted(i)`.
Comparison comparison_rows(const Couplings& couplings, const std::function<float(int)>& predicted);

// The N-H scaled couplings and sums of the rows (predict_couplings does it).
void scale_to_nh(Comparison& c);

// Fills c.statistics when there are at least 3 couplings; numerical failures
// end the run (nrerror).
void compare_statistics(Comparison& c);

// Both steps.
Comparison compare_couplings(const Saupe& saupe, const Couplings& couplings);

}  // namespace kavo

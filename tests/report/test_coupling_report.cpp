// Predicted couplings and the comparison report.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "comparison/coupling_comparison.h"
#include "core/error.h"
#include "report/coupling_report.h"

namespace kavo {
namespace {

const std::string header =
    "\nComparison of predicted residual dipolar couplings with measured ones [Hz]\n"
    "==========================================================================\n";
const std::string table_head =
    "\n"
    "resid  [DC type]    predicted    measured     pred. - meas.\n"
    "-----  ---------    ---------    --------     -------------\n";

struct Rec {
    int residue;
    double dc;
    int type;
    double x, y, z;
    bool has_vector = true;
};

Couplings make(std::initializer_list<Rec> recs) {
    Couplings c;
    for (const auto& r : recs) {
        c.push(r.residue, r.dc, r.type);
        c.coor_x.back() = r.x;
        c.coor_y.back() = r.y;
        c.coor_z.back() = r.z;
        c.has_vector.back() = r.has_vector ? 1 : 0;
    }
    return c;
}

std::string report(const Saupe& s, const Couplings& c) {
    testing::internal::CaptureStdout();
    comp_meas_pred(s, c);
    std::fflush(stdout);
    return testing::internal::GetCapturedStdout();
}

const Saupe szz_only{1.0e-3, 0.0, 0.0, 0.0, 0.0};

// Four measured couplings, one not measured, one of type 1.
Couplings five_records() {
    return make({{5, 20.0, 0, 0, 0, 1.02},
                 {7, 1000.0, 0, 1.02, 0, 0},
                 {9, -10.0, 0, 0, 1.02, 0},
                 {11, -12.0, 0, 1.02, 0, 0.1},
                 {12, 5.0, 1, 0.5, 0.5, 0.9}});
}

const std::string five_rows =
    "5        [0]        p:    21.52   m:   20.00     diff:   1.52\n"
    "7        [0]        p:   -10.76   m:     --      diff:    --\n"
    "9        [0]        p:   -10.76   m:  -10.00     diff:  -0.76\n"
    "11        [0]        p:   -10.45   m:  -12.00     diff:   1.55\n"
    "12        [1]        p:   -18.43   m:    5.00     diff: -23.43\n";

TEST(FindD, AxesAndZeroVector) {
    const double diVal = 21523.111328125;  // N-H maximal coupling in single precision
    EXPECT_NEAR(findD(0, 0, 1.02, diVal, szz_only), 21.523111328125, 1e-12);
    EXPECT_NEAR(findD(1.02, 0, 0, diVal, szz_only), -10.7615556640625, 1e-12);
    EXPECT_NEAR(findD(0, 0, 0, diVal, {2e-4, 1, 1, 1, 1}), diVal * -0.5 * 2e-4, 1e-12);
}

TEST(FindD, EqualsQuadraticFormOfOrderMatrix) {
    // S from (Szz, Sxx-Syy, Sxy, Sxz, Syz) with zero trace, u the unit vector.
    const Saupe s{4e-4, -3e-4, 1.5e-4, -2.5e-4, 0.5e-4};
    const double szz = s[0], sxx = (s[1] - szz) / 2, syy = (-s[1] - szz) / 2;
    const double S[3][3] = {{sxx, s[2], s[3]}, {s[2], syy, s[4]}, {s[3], s[4], szz}};
    const double v[3] = {0.3, -1.7, 0.8};
    const double len = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    double q = 0;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) q += v[i] / len * S[i][j] * v[j] / len;
    EXPECT_NEAR(findD(v[0], v[1], v[2], 1000.0, s), 1000.0 * q, 1e-12);
}

// The worked example on the N-H scale: the type-1 record enters the
// statistics as 5.0 * -0.49912 = -2.4956 measured and -18.4334 * -0.49912 =
// 9.2007 predicted. Differences (1.5231, -0.7616, 1.5458, 11.6963) give
// rmsd 4.82 and Q = sqrt(142.10 / 650.23) = 0.47; pearsn gives r = 0.936 and
// the line 3.51 +/- 3.42 + (1.01 +/- 0.27) x (computed with a float32 script
// written from the description; dividing instead gives 20.02/0.37/1.72).
TEST(CompMeasPred, CompleteSection) {
    EXPECT_EQ(report(szz_only, five_records()),
              header +
                  "[statistics over all dipolar couplings normalized to 1D(NH)]\n"
                  "rmsd: 4.82 [Hz]   corr r = 0.94   Q = 0.47\n"
                  "linear regression:      offset:\t3.51 +/- 3.42 [Hz]  slope: 1.01 +/- 0.27\n" +
                  table_head + five_rows);
}

TEST(CompMeasPred, ThreeCouplings) {
    // Predictions 1, 2, 3 (Szz = 3 / diVal, 3z^2 - 1 = 2/3, 4/3, 2), measured 1, 2, 4.
    // rmsd = sqrt((1 - 1/3)/3) = 0.47, Q = sqrt(1/21) = 0.22, r = 0.982;
    // regression of (1,2,3) on (1,2,4): slope 9/14, offset 1/2, siga 0.327, sigb 0.124.
    const double diVal = 21523.111328125;
    const Saupe s{3.0 / diVal, 0, 0, 0, 0};
    const auto c = make({{1, 1.0, 0, std::sqrt(4.0 / 9), 0, std::sqrt(5.0 / 9)},
                         {2, 2.0, 0, std::sqrt(2.0 / 9), 0, std::sqrt(7.0 / 9)},
                         {3, 4.0, 0, 0, 0, 1}});
    const std::string out = report(s, c);
    EXPECT_NE(out.find("rmsd: 0.47 [Hz]   corr r = 0.98   Q = 0.22\n"), std::string::npos) << out;
    EXPECT_NE(out.find("offset:\t0.50 +/- 0.33 [Hz]  slope: 0.64 +/- 0.12\n"), std::string::npos)
        << out;
    EXPECT_NE(out.find("3        [0]        p:     3.00   m:    4.00     diff:  -1.00\n"),
              std::string::npos);
}

// Any type is brought to the N-H scale by its factor: C'-N and CA-C'
// couplings that are the N-H ones of ThreeCouplings divided by the factor
// of their type (predicted ones follow from the smaller maximal coupling)
// give ThreeCouplings' statistics.
TEST(CompMeasPred, OtherTypesCountOnTheNhScale) {
    const double diVal = 21523.111328125;
    const Saupe s{3.0 / diVal, 0, 0, 0, 0};
    const double k3 = 8.249400137058982, k2 = -5.0231625890264935;
    const auto c = make({{1, 1.0, 0, std::sqrt(4.0 / 9), 0, std::sqrt(5.0 / 9)},
                         {2, 2.0 / k3, 3, std::sqrt(2.0 / 9), 0, std::sqrt(7.0 / 9)},
                         {3, 4.0 / k2, 2, 0, 0, 1}});
    const std::string out = report(s, c);
    EXPECT_NE(out.find("rmsd: 0.47 [Hz]   corr r = 0.98   Q = 0.22\n"), std::string::npos) << out;
    EXPECT_NE(out.find("offset:\t0.50 +/- 0.33 [Hz]  slope: 0.64 +/- 0.12\n"), std::string::npos)
        << out;
    // The table keeps the raw values of each type.
    EXPECT_NE(out.find("3        [2]        p:    -0.60   m:   -0.80     diff:   0.20\n"),
              std::string::npos)
        << out;
}

// Six equal differences: in the sums of the rmsd the rounding leaves a
// variance of -1.9e-14, whose root would print as -nan; the spread is zero.
TEST(CompMeasPred, EqualDifferencesGiveZeroRmsd) {
    const Saupe s{0.0005458915783827468, 0, 0, 0, 0};
    const std::string out = report(s, make({{1, -1.11, 0, 0, 0, 1},
                                            {2, -1.11, 0, 0, 0, 1},
                                            {3, -1.11, 0, 0, 0, 1},
                                            {4, -1.11, 0, 0, 0, 1},
                                            {5, -1.11, 0, 0, 0, 1},
                                            {6, -1.11, 0, 0, 0, 1}}));
    EXPECT_NE(out.find("rmsd: 0.00 [Hz]"), std::string::npos) << out;
    EXPECT_NE(out.find("6        [0]        p:    11.75   m:   -1.11     diff:  12.86\n"),
              std::string::npos)
        << out;
}

TEST(CompMeasPred, ExactPredictionsGiveZeroRmsdAndQ) {
    // Measured values equal to the predictions D = diVal (c0 Szz + c1 (Sxx - Syy)),
    // c0 = (3 z^2 - 1) / 2, c1 = (x^2 - y^2) / 2 on the unit vector, by hand:
    // z: diVal * 1e-3; x: diVal * (-0.5e-3 + 0.5 * 2e-4); (0.6, 0.2, 0.7) / sqrt(0.89):
    // diVal * (0.29e-3 + 0.16 * 2e-4) / 0.89.
    const Saupe s{1e-3, 2e-4, 0, 0, 0};
    const double v[3][3] = {{0, 0, 1}, {1, 0, 0}, {0.6, 0.2, 0.7}};
    const double measured[3] = {21.523111328125, -8.60924453125, 7.787013311973315};
    Couplings c;
    for (int i = 0; i < 3; ++i) {
        c.push(i + 1, measured[i], 0);
        c.coor_x.back() = v[i][0];
        c.coor_y.back() = v[i][1];
        c.coor_z.back() = v[i][2];
        c.has_vector.back() = 1;
    }
    EXPECT_NE(report(s, c).find("rmsd: 0.00 [Hz]   corr r = 1.00   Q = 0.00\n"), std::string::npos);
}

TEST(CompMeasPred, MeasuredBoundary) {
    // 999.99 and -2000 count as measured, 1000 and above do not.
    struct Case {
        double dc;
        const char* row;
    } cases[] = {{999.99, "4        [0]        p:    21.52   m:  999.99     diff:-978.47\n"},
                 {-2000.0, "4        [0]        p:    21.52   m:-2000.00     diff:2021.52\n"},
                 {1000.0, "4        [0]        p:    21.52   m:     --      diff:    --\n"},
                 {1500.0, "4        [0]        p:    21.52   m:     --      diff:    --\n"}};
    for (const auto& cs : cases) {
        const auto c = make({{4, cs.dc, 0, 0, 0, 1}});
        EXPECT_NE(report(szz_only, c).find(cs.row), std::string::npos) << cs.dc;
    }
}

TEST(CompMeasPred, FewerThanThreeMeasuredPrintsTableOnly) {
    const std::string note = "[statistics need at least 3 measured dipolar couplings]\n";
    // One measured coupling (the first two records of the complete section).
    const auto two = make({{5, 20.0, 0, 0, 0, 1.02}, {7, 1000.0, 0, 1.02, 0, 0}});
    EXPECT_EQ(report(szz_only, two),
              header + note + table_head +
                  "5        [0]        p:    21.52   m:   20.00     diff:   1.52\n"
                  "7        [0]        p:   -10.76   m:     --      diff:    --\n");
    // Predictions only, and no records at all.
    const auto none = make({{7, 1000.0, 0, 1.02, 0, 0}});
    EXPECT_EQ(report(szz_only, none),
              header + note + table_head +
                  "7        [0]        p:   -10.76   m:     --      diff:    --\n");
    EXPECT_EQ(report(szz_only, Couplings{}), header + note + table_head);
}

TEST(CompMeasPred, RecordsWithoutVectorAreOnlyListed) {
    auto c = five_records();
    for (const auto& r : {Rec{2, -4.5, 0, 0, 0, 0, false}, Rec{3, 1000.0, 3, 0, 0, 0, false},
                          Rec{4, 1234.5, 5, 0, 0, 0, false}}) {
        c.push(r.residue, r.dc, r.type);
    }
    EXPECT_EQ(report(szz_only, c),
              header +
                  "[statistics over all dipolar couplings normalized to 1D(NH)]\n"
                  "rmsd: 4.82 [Hz]   corr r = 0.94   Q = 0.47\n"
                  "linear regression:      offset:\t3.51 +/- 3.42 [Hz]  slope: 1.01 +/- 0.27\n" +
                  table_head + five_rows +
                  "2        [0]        p:       --   m:   -4.50     diff:    --\n"
                  "3        [3]        p:       --   m:     --      diff:    --\n"
                  "4        [5]        p:       --   m:     --      diff:    --\n");

    // Three measured couplings of which only two have a vector.
    const auto short_of_vectors =
        make({{1, 5.0, 0, 0, 0, 1}, {2, 6.0, 0, 1, 0, 0}, {3, 7.0, 0, 0, 0, 0, false}});
    EXPECT_NE(report(szz_only, short_of_vectors)
                  .find("[statistics need at least 3 measured dipolar couplings]\n"),
              std::string::npos);
}

}  // namespace
}  // namespace kavo

// The figures that judge a fit: tensors built from what the report prints,
// the agreement of two tensors, the further statistics, the free Q, Grubbs'
// test and the fit of fixed magnitude. Expected values come from the
// report's worked example, hand calculation, published tables and
// straightforward computations in the tests.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "analysis/tensor_analysis.h"
#include "analysis/tensor_build.h"
#include "comparison/coupling_comparison.h"
#include "comparison/fit_statistics.h"
#include "comparison/fixed_fit.h"
#include "comparison/svd_fit.h"
#include "comparison/tensor_agreement.h"
#include "comparison/uncertainty.h"
#include "input/coupling_types.h"
#include "support/spiral_couplings.h"

namespace kavo {
namespace {

constexpr Saupe worked = {5.0e-4, 3.0e-4, 1.0e-4, -2.0e-4, 0.7e-4};
const float nh_dmax = static_cast<float>(maxDIPCOUP[0] * radiusInCubeDCTypes[0]);

void expect_saupe_near(const Saupe& a, const Saupe& b, double tol) {
    for (size_t j = 0; j < 5; ++j) EXPECT_NEAR(a[j], b[j], tol) << j;
}

// N-H couplings computed from `saupe` for n bond vectors spread over the
// sphere; `bump` is added to coupling `bumped`.
SvdInput synthetic(const Saupe& saupe, int n, int bumped = -1, double bump = 0.0) {
    return kavo_test::spiral_nh_couplings(
        saupe, n, 1.5f, [&](int i, double d) { return i == bumped ? d + bump : d; });
}

// The worked example's Da(NH), R and first frame, from an eigen-decomposition
// of its order matrix in numpy; the other frames as the report relates them.
TEST(TensorBuild, EachOfTheFourPrintedFramesGivesTheWorkedExample) {
    const double da = 6.0489314105377705, r = 0.39652998578880855;
    const double a = 330.3140585226667, b = 16.630824780338006, g = 8.087063935352369;
    const double frames[4][3] = {{a, b, g},
                                 {a - 180.0, b, g},
                                 {180.0 - a, 180.0 - b, g + 180.0},
                                 {360.0 - a, 180.0 - b, g + 180.0}};
    for (const auto& f : frames)
        expect_saupe_near(saupe_from_euler(da, r, f[0], f[1], f[2]), worked, 1e-15);
}

TEST(TensorBuild, AnAxialTensorAlongZAndItsOrderMatrix) {
    // Da(NH) = 21523.11 Hz * 1e-3 / 2 gives Szz = 1e-3 along z.
    const Saupe s = saupe_from_euler(da_to_nh_hz * 0.5e-3, 0.0, 0.0, 0.0, 0.0);
    expect_saupe_near(s, {1.0e-3, 0.0, 0.0, 0.0, 0.0}, 1e-18);
    const double m[3][3] = {{1, 2, 3}, {2, 5, 6}, {3, 6, -6}};
    const Saupe from_matrix = saupe_of_matrix(m);
    expect_saupe_near(from_matrix, {-6.0, -4.0, 2.0, 3.0, 6.0}, 0.0);
}

TEST(TensorAgreement, HandBuiltPairs) {
    const Saupe along_z = saupe_from_euler(10.0, 0.0, 0.0, 0.0, 0.0);
    // Axial along x: (3 x^2 - 1)/2 with the axis turned onto x.
    const Saupe along_x = saupe_from_euler(10.0, 0.0, 0.0, 90.0, 0.0);
    TensorAgreement g =
        tensor_agreement(along_z, analyse_tensor(along_z), along_x, analyse_tensor(along_x));
    // <S1, S2> = s^2 (1/4 - 1/2 - 1/2) over |S|^2 = 3/2 s^2.
    EXPECT_NEAR(g.cosine, -0.5, 1e-12);
    EXPECT_NEAR(g.angle_deg, 120.0, 1e-9);
    EXPECT_NEAR(g.axis_deg[0], 90.0, 1e-9);
    EXPECT_NEAR(g.frame_deg, 90.0, 1e-9);
    EXPECT_NEAR(g.da_ratio, 1.0, 1e-12);

    // A rhombic tensor turned by 30 degrees about a tilted axis, and doubled:
    // the turn between the frames is 30; an axial one's cosine is P2(cos 30).
    const Saupe rhombic = saupe_from_euler(12.0, 0.4, 40.0, 70.0, 10.0);
    double q[3][3], s[3][3], t[3][3];
    const double u[3] = {1.0 / std::sqrt(3.0), 1.0 / std::sqrt(3.0), 1.0 / std::sqrt(3.0)};
    const double c = std::cos(M_PI / 6), sn = std::sin(M_PI / 6);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            q[i][j] = (i == j ? c : 0.0) + (1 - c) * u[i] * u[j] +
                      sn * (i == j ? 0.0 : ((j == (i + 1) % 3) ? -u[3 - i - j] : u[3 - i - j]));
    order_matrix(rhombic, s);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            t[i][j] = 0.0;
            for (int k = 0; k < 3; ++k)
                for (int l = 0; l < 3; ++l) t[i][j] += 2.0 * q[i][k] * s[k][l] * q[j][l];
        }
    const Saupe turned = saupe_of_matrix(t);
    g = tensor_agreement(rhombic, analyse_tensor(rhombic), turned, analyse_tensor(turned));
    EXPECT_NEAR(g.frame_deg, 30.0, 1e-7);
    EXPECT_NEAR(g.da_ratio, 2.0, 1e-12);
    EXPECT_NEAR(g.r_ratio, 1.0, 1e-12);
    EXPECT_NEAR(g.gdo_ratio, 2.0, 1e-12);
    const Saupe axial_turned = saupe_from_euler(10.0, 0.0, 0.0, 30.0, 0.0);
    g = tensor_agreement(along_z, analyse_tensor(along_z), axial_turned,
                         analyse_tensor(axial_turned));
    EXPECT_NEAR(g.cosine, (3.0 * 0.75 - 1.0) / 2.0, 1e-12);
    // An axial order matrix s along z has GDO s.
    EXPECT_NEAR(generalised_degree_of_order({1.0e-3, 0, 0, 0, 0}), 1.0e-3, 1e-18);
}

// The comparison report's five-record example: per-type Q, normalised Q
// and chi-square by hand.
TEST(MoreStatistics, TheFiveRecordExampleByHand) {
    Couplings c;
    const double rows[5][5] = {{5, 20.0, 0, 0, 1.02},  // residue, value, type, bond along x/z
                               {7, 1000.0, 0, 1.02, 0},
                               {9, -10.0, 0, 0, 0},
                               {11, -12.0, 0, 1.02, 0.1},
                               {12, 5.0, 1, 0.5, 0.9}};
    const double vy[5] = {0, 0, 1.02, 0, 0.5};
    for (int k = 0; k < 5; ++k) {
        c.push(static_cast<int>(rows[k][0]), rows[k][1], static_cast<int>(rows[k][2]));
        c.coor_x[k + 1] = rows[k][3];
        c.coor_y[k + 1] = vy[k];
        c.coor_z[k + 1] = rows[k][4];
        c.has_vector[k + 1] = 1;
    }
    c.error[1] = 2.0;  // residues 5 and 9 have errors of their own
    c.error[3] = 0.5;
    const Saupe s = {1.0e-3, 0, 0, 0, 0};
    Comparison cmp = compare_couplings(s, c);
    add_more_statistics(cmp, c, analyse_tensor(s), 0);
    ASSERT_TRUE(cmp.more);
    const MoreStatistics& m = *cmp.more;
    // N-H rows: predicted 21.52, -10.76, -10.45 against 20, -10, -12 (the
    // printed predictions are floats; their exact values from findD).
    const double p5 = static_cast<float>(findD(0, 0, 1.02, nh_dmax, s));
    const double p9 = static_cast<float>(findD(0, 1.02, 0, nh_dmax, s));
    const double p11 = static_cast<float>(findD(1.02, 0, 0.1, nh_dmax, s));
    const double d5 = static_cast<float>(p5) - 20.0f, d9 = static_cast<float>(p9) + 10.0f,
                 d11 = static_cast<float>(p11) + 12.0f;
    ASSERT_EQ(m.per_type.size(), 2u);
    EXPECT_EQ(m.per_type[0].type, 0);
    EXPECT_EQ(m.per_type[0].n, 3);
    EXPECT_NEAR(m.per_type[0].q,
                std::sqrt((d5 * d5 + d9 * d9 + d11 * d11) / (400.0 + 100.0 + 144.0)), 1e-6);
    EXPECT_EQ(m.per_type[1].type, 1);
    EXPECT_EQ(m.per_type[1].n, 1);
    // Q of one coupling: |pred - meas| / |meas| = 23.43 / 5.
    EXPECT_NEAR(m.per_type[1].q, 23.43 / 5.0, 0.002);
    // Da(NH) = 10.7616 Hz, R = 0: rms over 10.7616 sqrt(4/5); rmsd 20.02 of
    // the report is about the mean, so the rms is sqrt(20.02^2 + mean^2).
    EXPECT_NEAR(m.rms, std::sqrt(cmp.diff_sum2 / 4.0), 1e-12);
    EXPECT_NEAR(m.q_normalised, m.rms / (10.761555245849222 * std::sqrt(0.8)), 1e-9);
    EXPECT_EQ(m.n_errors, 2);
    ASSERT_TRUE(m.chi2 && m.reduced_chi2);
    EXPECT_NEAR(*m.chi2, std::pow((p5 - 20.0) / 2.0, 2) + std::pow((p9 + 10.0) / 0.5, 2), 1e-9);
    EXPECT_NEAR(*m.reduced_chi2, *m.chi2 / 2.0, 1e-12);
}

// The free Q against a fit by normal equations (not SVD), fold by fold.
TEST(FreeQ, FoldsAreBalancedAndTheQIsThatOfEachFoldPredictedByTheOthers) {
    const std::vector<int> folds = free_q_folds(23, 5, 7);
    int size[5] = {};
    for (int f : folds) ++size[f];
    for (int s : size) EXPECT_TRUE(s == 4 || s == 5);
    EXPECT_EQ(folds, free_q_folds(23, 5, 7));
    EXPECT_NE(folds, free_q_folds(23, 5, 8));

    SvdInput in = synthetic(worked, 40);
    for (int i = 0; i < in.count(); ++i) in.dc2[i] += static_cast<float>(0.7 * std::sin(3.0 * i));
    const auto q = free_q(in, 4, 3);
    ASSERT_TRUE(q);
    EXPECT_EQ(q->fold, free_q_folds(40, 4, 3));
    double diff2 = 0.0, meas2 = 0.0;
    for (int k = 0; k < 4; ++k) {
        // A'A x = A'b over the rows of the other folds.
        double ata[5][6] = {};
        const std::vector<double> a = design_matrix(in);
        const auto m = static_cast<size_t>(in.count());
        for (size_t i = 0; i < m; ++i) {
            if (q->fold[i] == k) continue;
            const double b = in.dc2[i] / in.dcmax_val[i];
            for (size_t r = 0; r < 5; ++r) {
                for (size_t c = 0; c < 5; ++c) ata[r][c] += a[i + m * r] * a[i + m * c];
                ata[r][5] += a[i + m * r] * b;
            }
        }
        for (int c = 0; c < 5; ++c)
            for (int r = 0; r < 5; ++r)
                if (r != c) {
                    const double f = ata[r][c] / ata[c][c];
                    for (int j = 0; j < 6; ++j) ata[r][j] -= f * ata[c][j];
                }
        double x[5];
        for (int j = 0; j < 5; ++j) x[j] = ata[j][5] / ata[j][j];
        for (size_t i = 0; i < m; ++i) {
            if (q->fold[i] != k) continue;
            double back = 0.0;
            for (size_t j = 0; j < 5; ++j) back += a[i + m * j] * x[j];
            const double meas = in.dc2[i] / in.dcmax_val[i];
            diff2 += (back - meas) * (back - meas);
            meas2 += meas * meas;
        }
    }
    EXPECT_NEAR(q->q, std::sqrt(diff2 / meas2), 1e-6);
    // Ten folds of 40 leave 36 to fit; 40 folds of 12 leave 11; 3 folds of 8 leave 5: none.
    EXPECT_TRUE(free_q(in, 10, 1));
    EXPECT_FALSE(free_q(synthetic(worked, 8), 3, 1));
    EXPECT_FALSE(free_q(in, 1, 1));
}

// Critical values of Grubbs' two-sided test: the published table (alpha 0.05
// and 0.01), as an mpmath evaluation of the t quantile gives them.
TEST(Grubbs, CriticalValuesOfThePublishedTable) {
    struct Case {
        int n;
        double alpha, g;
    } cases[] = {{3, 0.05, 1.1543},   {5, 0.05, 1.71504},  {10, 0.05, 2.28995},
                 {20, 0.05, 2.70825}, {50, 0.05, 3.12825}, {100, 0.05, 3.38408},
                 {10, 0.01, 2.48208}, {30, 0.01, 3.23608}, {100, 0.01, 3.754}};
    for (const Case& c : cases) EXPECT_NEAR(grubbs_critical(c.n, c.alpha), c.g, 1e-4) << c.n;
    // t quantiles: 2.228139 (0.975, 10 dof), 63.65674 (0.995, 1 dof).
    EXPECT_NEAR(student_t_upper_quantile(0.025, 10), 2.228138852, 1e-8);
    EXPECT_NEAR(student_t_upper_quantile(0.005, 1), 63.65674116, 1e-6);
}

TEST(Grubbs, RemovesTheOneBadCouplingAndKeepsTheRest) {
    // Exact couplings but for one raised by 8 Hz, plus a spread of +-0.3 Hz.
    SvdInput in = synthetic(worked, 30, 17, 8.0);
    for (int i = 0; i < in.count(); ++i) in.dc2[i] += static_cast<float>(0.3 * std::cos(5.0 * i));
    const OutlierTest t = grubbs_outliers(in, 0.05);
    ASSERT_EQ(t.removed.size(), 1u);
    EXPECT_EQ(t.removed[0].row, 17);
    EXPECT_EQ(t.removed[0].record, 18);
    EXPECT_EQ(t.removed[0].n, 30);
    EXPECT_NEAR(t.removed[0].critical, grubbs_critical(30, 0.05), 0.0);
    EXPECT_GT(t.removed[0].g, t.removed[0].critical);
    EXPECT_LT(t.removed[0].residual, -6.0);  // the fit falls short of the raised value
    EXPECT_EQ(t.kept.size(), 29u);
    EXPECT_FALSE(t.stopped_at_minimum);
    // Without the bump nothing goes.
    SvdInput clean = synthetic(worked, 30);
    for (int i = 0; i < clean.count(); ++i)
        clean.dc2[i] += static_cast<float>(0.3 * std::cos(5.0 * i));
    EXPECT_TRUE(grubbs_outliers(clean, 0.05).removed.empty());
}

TEST(FixedMagnitude, RecoversTheOrientationOfAKnownTensor) {
    // Couplings of the worked example; its Da(NH) and R given, the search
    // starting from a tensor of another orientation.
    const SvdInput in = synthetic(worked, 25);
    const Saupe start = saupe_from_euler(6.0, 0.4, 100.0, 80.0, 200.0);
    const OrientationFit f = fit_orientation(in, 6.0489314105377705, 0.39652998578880855, start);
    expect_saupe_near(f.saupe, worked, 1e-9);
    EXPECT_LT(f.cost, 1e-12);
    EXPECT_GT(f.starts, 6);
}

}  // namespace
}  // namespace kavo

// Monte Carlo and bootstrap uncertainty of the fitted tensor.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

#include "analysis/tensor_analysis.h"
#include "comparison/coupling_comparison.h"
#include "comparison/svd_fit.h"
#include "comparison/uncertainty.h"
#include "core/constants.h"
#include "input/coupling_types.h"
#include "support/spiral_couplings.h"

namespace kavo {
namespace {

// The program's fit.
Saupe quiet_fit(const SvdInput& in) { return svd_fit(in).saupe; }

// Unit vectors spread over the sphere (golden-angle spiral), as bond vectors
// of N-H couplings computed from `saupe` by the prediction rule, plus noise.
SvdInput synthetic(const Saupe& saupe, int n, double sigma, ReplicaRandom* noise) {
    return kavo_test::spiral_nh_couplings(saupe, n, static_cast<float>(sigma), [&](int, double d) {
        return noise ? d + sigma * noise->gaussian() : d;
    });
}

// Principal axes (z, y, x) of an order vector, as rows.
void axes(const Saupe& s, double out[3][3]) {
    double a[4], b[4], g[4], vec[3][3], val[3];
    saupe2euler(s, a, b, g, vec, val);
    for (int k = 0; k < 3; ++k)
        for (int i = 0; i < 3; ++i) out[k][i] = vec[i][k];
}

TEST(ReplicaRandom, UniformAndGaussianHaveTheirMoments) {
    ReplicaRandom rng(42, 1, 0);
    double su = 0, sg = 0, sg2 = 0, sg4 = 0;
    int below_hits[7] = {};
    const int n = 200000;
    for (int i = 0; i < n; ++i) {
        const double u = rng.uniform();
        ASSERT_GT(u, 0.0);
        ASSERT_LT(u, 1.0);
        su += u;
        const double g = rng.gaussian();
        sg += g;
        sg2 += g * g;
        sg4 += g * g * g * g;
        ++below_hits[rng.below(7)];
    }
    EXPECT_NEAR(su / n, 0.5, 0.003);
    EXPECT_NEAR(sg / n, 0.0, 0.01);
    EXPECT_NEAR(sg2 / n, 1.0, 0.01);
    EXPECT_NEAR(sg4 / n, 3.0, 0.05);  // the normal's fourth moment
    for (int h : below_hits) EXPECT_NEAR(h / (n / 7.0), 1.0, 0.03);
}

TEST(ReplicaRandom, StreamsDependOnSeedMethodAndReplicaOnly) {
    ReplicaRandom a(5, 1, 3), b(5, 1, 3), c(5, 2, 3), d(6, 1, 3), e(5, 1, 4);
    const double va = a.uniform();
    EXPECT_EQ(va, b.uniform());
    EXPECT_NE(va, c.uniform());
    EXPECT_NE(va, d.uniform());
    EXPECT_NE(va, e.uniform());
}

TEST(AxisAngle, IgnoresSignAndLength) {
    const double z[3] = {0, 0, 1}, mz[3] = {0, 0, -2}, xz[3] = {1, 0, 1}, x[3] = {3, 0, 0};
    EXPECT_NEAR(axis_angle_deg(z, mz), 0.0, 1e-6);
    EXPECT_NEAR(axis_angle_deg(z, xz), 45.0, 1e-9);
    EXPECT_NEAR(axis_angle_deg(mz, xz), 45.0, 1e-9);
    EXPECT_NEAR(axis_angle_deg(z, x), 90.0, 1e-9);
}

TEST(FitFigures, DaRAndQOfAKnownTensor) {
    // Worked example of the tensor report: Da(NH) 6.0 Hz (2.81044e-4 x 21523.11), R 0.397.
    const Saupe s{5.0e-4, 3.0e-4, 1.0e-4, -2.0e-4, 0.7e-4};
    const SvdInput exact = synthetic(s, 30, 1.5, nullptr);
    const FitFigures f = fit_figures(s, exact);
    EXPECT_NEAR(f.da_nh_hz, 2.81044e-4 * 21523.110491698444, 0.01);
    EXPECT_NEAR(f.r, 1.11442 / 2.81044, 1e-3);
    EXPECT_LT(f.q, 1e-6);
    // Half the tensor predicts half of every coupling: Q = 0.5.
    Saupe half = s;
    for (double& e : half) e *= 0.5;
    EXPECT_NEAR(fit_figures(half, exact).q, 0.5, 1e-6);
}

// Replicas whose fit returns the best tensor with its y and x principal values
// exchanged (so the magnitude order swaps those axes) still match axis to
// axis: every cone is 0, not 90 degrees.
TEST(FitUncertainty, MatchesAxesAcrossAnOrderSwap) {
    const Saupe best{1.0e-3, 0.2e-3, 0, 0, 0};  // Sxx -0.4e-3, Syy -0.6e-3
    const Saupe swapped{1.0e-3, -0.2e-3, 0, 0, 0};
    const SvdInput in = synthetic(best, 20, 1.0, nullptr);
    double b[3][3], s[3][3];
    axes(best, b);
    axes(swapped, s);
    ASSERT_GT(axis_angle_deg(b[1], s[1]), 89.0);  // unmatched, y meets x
    const FitUncertainty u =
        fit_uncertainty(in, {}, best, 5, 1, [&](const SvdInput&) { return swapped; });
    for (const auto* spread : {&u.monte_carlo, &u.bootstrap}) {
        EXPECT_EQ(spread->used, 5);
        for (double c : spread->cone_deg) EXPECT_NEAR(c, 0.0, 1e-5);
        EXPECT_NEAR(spread->sd_da_nh_hz, 0.0, 1e-9);
    }
}

// Near R = 2/3 two principal values have almost the same magnitude: a replica
// with Azz 0.95e-3 on z and -1.0e-3 on y has, by magnitude order, Da from the
// y axis and of the other sign. On the matched axes its Da(NH) is
// 0.95e-3 / 2 * 21523.11 = 10.22 Hz against the best fit's 10.76 Hz.
TEST(FitUncertainty, DaFollowsTheMatchedAxesAcrossTheSignFlip) {
    const Saupe best{1.0e-3, 0.9e-3, 0, 0, 0};                  // Sxx -0.05e-3, Syy -0.95e-3
    const Saupe flipped{0.95e-3, 1.05e-3, 0, 0, 0};             // Sxx 0.05e-3, Syy -1.0e-3
    ASSERT_LT(fit_figures(flipped, SvdInput{}).da_nh_hz, 0.0);  // by magnitude order
    const SvdInput in = synthetic(best, 20, 1.0, nullptr);
    int calls = 0;
    const FitUncertainty u = fit_uncertainty(
        in, {}, best, 4, 1, [&](const SvdInput&) { return ++calls % 2 ? best : flipped; });
    // Two replicas at 10.76 Hz and two at 10.22 Hz: sample SD 0.31 Hz.
    const double half = 0.5 * (1.0e-3 - 0.95e-3) / 2.0 * 21523.110491698444;
    EXPECT_NEAR(u.monte_carlo.sd_da_nh_hz, half * std::sqrt(4.0 / 3.0), 1e-9);
    for (double c : u.monte_carlo.cone_deg) EXPECT_NEAR(c, 0.0, 1e-5);
}

TEST(FitUncertainty, NotFiniteFitsAreCountedAndLeftOut) {
    const Saupe best{1.0e-3, 0.2e-3, 0, 0, 0};
    const SvdInput in = synthetic(best, 20, 1.0, nullptr);
    int calls = 0;
    const FitUncertainty u = fit_uncertainty(in, {}, best, 4, 1, [&](const SvdInput&) {
        return ++calls % 2 ? Saupe{NAN, 0, 0, 0, 0} : best;
    });
    EXPECT_EQ(u.monte_carlo.used + u.monte_carlo.failed, 4);
    EXPECT_EQ(u.monte_carlo.failed, 2);
    EXPECT_EQ(u.bootstrap.failed, 2);
}

// The error of each fit row: the file's where it gives a positive one, else
// the type's error of the fit; records that are not fit rows are passed over.
TEST(ReplicaErrors, TheFilesErrorWhereItGivesOne) {
    Couplings c;
    const double own[6] = {0.4, 0.7, 0.9, NAN, 0.0, 2.0};
    const double value[6] = {3.0, not_measured, -2.0, 5.0, 1.0, -4.0};
    for (int k = 0; k < 6; ++k) {
        c.push(k + 1, value[k], 0);
        c.has_vector.back() = k != 2;  // record 3 has no bond vector
        c.error.back() = own[k];
    }
    SvdInput in;  // the fit rows of records 1, 4, 5 and 6, with the type's errors
    for (float e : {1.5f, 1.25f, 2.5f, 1.5f}) {
        for (auto* v : {&in.x1, &in.y1, &in.z1, &in.x2, &in.y2, &in.z2, &in.dc2, &in.dcmax_val})
            v->push_back(1.0f);
        in.error.push_back(e);
    }
    EXPECT_EQ(replica_errors(in, c), (std::vector<double>{0.4, 1.25, 2.5, 2.0}));
}

// Own errors three times another list's: the same seed draws the same
// Gaussian numbers, and the fit is linear in the couplings, so the Monte Carlo
// replicas stray three times as far (Da(NH) and the axes to first order in the
// noise, here within 2 %); the bootstrap takes no errors and stays the same.
TEST(FitUncertainty, MonteCarloNoiseFollowsEachCouplingsOwnError) {
    const Saupe truth{8.0e-4, 3.0e-4, 1.0e-4, -2.0e-4, 0.7e-4};
    ReplicaRandom noise(31, 7, 0);
    const SvdInput in = synthetic(truth, 40, 1.5, &noise);  // the type's error 1.5 Hz
    const Saupe best = quiet_fit(in);
    auto with_errors = [&](double k) {
        Couplings c;
        for (int i = 0; i < in.count(); ++i) {
            c.push(i + 1, in.dc2[static_cast<size_t>(i)], 0);
            c.has_vector.back() = 1;
            c.error.back() = k * (0.05 + 0.0025 * i);
        }
        return replica_errors(in, c);
    };
    const std::vector<double> small = with_errors(1.0), large = with_errors(3.0);
    EXPECT_DOUBLE_EQ(small[0], 0.05);
    EXPECT_DOUBLE_EQ(large[39], 3.0 * 0.1475);
    const FitUncertainty a = fit_uncertainty(in, small, best, 200, 5, quiet_fit);
    const FitUncertainty b = fit_uncertainty(in, large, best, 200, 5, quiet_fit);
    ASSERT_GT(a.monte_carlo.sd_da_nh_hz, 0.0);
    EXPECT_NEAR(b.monte_carlo.sd_da_nh_hz / a.monte_carlo.sd_da_nh_hz, 3.0, 0.06);
    EXPECT_NEAR(b.monte_carlo.sd_r / a.monte_carlo.sd_r, 3.0, 0.06);
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(b.monte_carlo.cone_deg[k] / a.monte_carlo.cone_deg[k], 3.0, 0.06) << k;
    EXPECT_EQ(b.bootstrap.sd_da_nh_hz, a.bootstrap.sd_da_nh_hz);
    EXPECT_EQ(b.bootstrap.cone_deg[0], a.bootstrap.cone_deg[0]);
}

// The cone is the smallest angle that at least 95 % of the replicas' axes lie
// within: of n replicas the ceil(0.95 n)-th smallest angle, e.g. the 19th of
// 20 and the 7th of 7. The replicas here are the best tensor turned about its
// x axis by hand-made angles (shuffled), which moves its z and y axes by
// exactly that angle and leaves x in place.
TEST(FitUncertainty, ConeIsTheOrderStatisticHoldingNinetyFivePercent) {
    const Saupe best{1.0e-3, 0.4e-3, 0, 0, 0};  // Sxx -0.3e-3, Syy -0.7e-3, Szz 1.0e-3
    const double sxx = -0.3e-3, syy = -0.7e-3, szz = 1.0e-3;
    auto turned = [&](double deg) {
        const double c = std::cos(deg * pi_double / 180.0), s = std::sin(deg * pi_double / 180.0);
        const double yy = c * c * syy + s * s * szz, zz = s * s * syy + c * c * szz;
        return Saupe{zz, sxx - yy, 0.0, 0.0, c * s * (syy - szz)};
    };
    const SvdInput in = synthetic(best, 20, 1.0, nullptr);
    const struct {
        int n, rank;  // the cone is angle number `rank` (from 1) of n
    } cases[] = {{20, 19}, {7, 7}, {40, 38}, {100, 95}, {1, 1}};
    for (const auto& t : cases) {
        std::vector<double> angles;
        for (int k = 1; k <= t.n; ++k) angles.push_back(30.0 * k / t.n);
        std::shuffle(angles.begin(), angles.end(), std::mt19937(static_cast<unsigned>(t.n)));
        size_t call = 0;  // the Monte Carlo replicas in order, then the bootstrap ones
        const FitUncertainty u = fit_uncertainty(in, {}, best, t.n, 1, [&](const SvdInput&) {
            return turned(angles[call++ % angles.size()]);
        });
        ASSERT_EQ(call, 2u * static_cast<size_t>(t.n));
        const double expected = 30.0 * t.rank / t.n;
        for (const auto* spread : {&u.monte_carlo, &u.bootstrap}) {
            EXPECT_NEAR(spread->cone_deg[0], expected, 1e-6) << t.n;
            EXPECT_NEAR(spread->cone_deg[1], expected, 1e-6) << t.n;
            EXPECT_NEAR(spread->cone_deg[2], 0.0, 1e-6) << t.n;
        }
    }
}

// The bootstrap draws from a stream of its own, apart from the Monte Carlo
// noise. Rows are told apart by x1 = row number; the fit records what each
// replica was given. A replica's rows do not depend on how many replicas run,
// and they are not the Monte Carlo stream of the same replica: that stream's
// first uniform number u gives both the first noise pair, of radius
// sqrt(-2 ln u) (Box-Muller), and, drawn by the bootstrap, the row floor(u m).
TEST(FitUncertainty, BootstrapDrawsFromItsOwnStream) {
    const int m = 20;
    SvdInput in;
    for (int i = 0; i < m; ++i) {
        for (auto* v : {&in.y1, &in.z1, &in.x2, &in.y2, &in.z2, &in.dc2}) v->push_back(0.0f);
        in.x1.push_back(static_cast<float>(i));
        in.dcmax_val.push_back(1.0f);
        in.error.push_back(1.0f);
    }
    const Saupe best{1.0e-3, 0.4e-3, 0, 0, 0};
    struct Seen {
        std::vector<std::vector<float>> noise, rows;
    };
    auto seen = [&](int replicas) {
        Seen s;
        fit_uncertainty(in, {}, best, replicas, 3, [&](const SvdInput& rep) {
            (static_cast<int>(s.noise.size()) < replicas ? s.noise : s.rows)
                .push_back(static_cast<int>(s.noise.size()) < replicas ? rep.dc2 : rep.x1);
            return best;
        });
        return s;
    };
    const Seen few = seen(10), many = seen(200);
    ASSERT_EQ(many.rows.size(), 200u);
    for (size_t r = 0; r < few.rows.size(); ++r) {
        EXPECT_EQ(few.rows[r], many.rows[r]) << r;
        EXPECT_EQ(few.noise[r], many.noise[r]) << r;
    }
    int same_first_row = 0;
    for (size_t r = 0; r < many.rows.size(); ++r) {
        const double g0 = many.noise[r][0], g1 = many.noise[r][1];
        const double u = std::exp(-0.5 * (g0 * g0 + g1 * g1));
        same_first_row += static_cast<int>(u * m) == static_cast<int>(many.rows[r][0]);
    }
    // Independent streams agree by chance, 1 in 20: about 10 of 200.
    EXPECT_LT(same_first_row, 30);
}

TEST(FitUncertainty, SameSeedSameFiguresOtherSeedOthers) {
    const Saupe truth{8.0e-4, 3.0e-4, 1.0e-4, -2.0e-4, 0.7e-4};
    ReplicaRandom noise(99, 7, 0);
    const SvdInput in = synthetic(truth, 40, 1.5, &noise);
    const Saupe best = quiet_fit(in);
    const auto a = fit_uncertainty(in, {}, best, 30, 11, quiet_fit);
    const auto b = fit_uncertainty(in, {}, best, 30, 11, quiet_fit);
    const auto c = fit_uncertainty(in, {}, best, 30, 12, quiet_fit);
    EXPECT_EQ(a.monte_carlo.sd_da_nh_hz, b.monte_carlo.sd_da_nh_hz);
    EXPECT_EQ(a.bootstrap.sd_q, b.bootstrap.sd_q);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(a.monte_carlo.cone_deg[k], b.monte_carlo.cone_deg[k]);
    EXPECT_NE(a.monte_carlo.sd_da_nh_hz, c.monte_carlo.sd_da_nh_hz);
    // The same figures, to the last bit, on four threads.
    ThreadPool pool(4);
    const auto d = fit_uncertainty(in, {}, best, 30, 11, quiet_fit, &pool);
    EXPECT_EQ(d.monte_carlo.sd_da_nh_hz, a.monte_carlo.sd_da_nh_hz);
    EXPECT_EQ(d.monte_carlo.sd_r, a.monte_carlo.sd_r);
    EXPECT_EQ(d.bootstrap.sd_q, a.bootstrap.sd_q);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(d.bootstrap.cone_deg[k], a.bootstrap.cone_deg[k]);
    EXPECT_NE(a.bootstrap.cone_deg[0], c.bootstrap.cone_deg[0]);
}

// Coverage: data made from a known tensor plus Gaussian noise of the stated
// error. Over many such data sets the true Da(NH) lies within 1.96 reported
// SDs of the fitted one, and each true axis within its 95 % cone about the
// fitted axis, about 95 % of the time.
TEST(FitUncertainty, CoversTheTrueTensorAboutNinetyFivePercentOfTheTime) {
    const Saupe truth{8.0e-4, 3.0e-4, 1.0e-4, -2.0e-4, 0.7e-4};  // Da(NH) ~ 9 Hz, R ~ 0.3
    const double sigma = 1.5;
    double true_axes[3][3];
    axes(truth, true_axes);
    const double true_da = fit_figures(truth, synthetic(truth, 10, sigma, nullptr)).da_nh_hz;

    const int trials = 400, replicas = 150;
    int da_mc = 0, da_bs = 0, axis_mc[3] = {}, axis_bs[3] = {};
    for (int t = 0; t < trials; ++t) {
        ReplicaRandom noise(2024, 9, static_cast<std::uint64_t>(t));
        const SvdInput in = synthetic(truth, 50, sigma, &noise);
        const Saupe best = quiet_fit(in);
        const double best_da = fit_figures(best, in).da_nh_hz;
        double fitted_axes[3][3];
        axes(best, fitted_axes);
        const FitUncertainty u =
            fit_uncertainty(in, {}, best, replicas, static_cast<std::uint64_t>(t + 1), quiet_fit);
        ASSERT_EQ(u.monte_carlo.used, replicas);
        da_mc += std::fabs(best_da - true_da) <= 1.96 * u.monte_carlo.sd_da_nh_hz;
        da_bs += std::fabs(best_da - true_da) <= 1.96 * u.bootstrap.sd_da_nh_hz;
        for (int k = 0; k < 3; ++k) {
            const double miss = axis_angle_deg(fitted_axes[k], true_axes[k]);
            axis_mc[k] += miss <= u.monte_carlo.cone_deg[k];
            axis_bs[k] += miss <= u.bootstrap.cone_deg[k];
        }
    }
    // 400 trials at p = 0.95 have a binomial SD of 0.011; the bootstrap runs a
    // little low with 50 couplings (its residuals carry no correction for the fit).
    auto rate = [&](int hits) { return static_cast<double>(hits) / trials; };
    EXPECT_NEAR(rate(da_mc), 0.95, 0.05);
    EXPECT_NEAR(rate(da_bs), 0.95, 0.07);
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(rate(axis_mc[k]), 0.95, 0.05) << "axis " << k;
        EXPECT_NEAR(rate(axis_bs[k]), 0.95, 0.07) << "axis " << k;
    }
}

}  // namespace
}  // namespace kavo

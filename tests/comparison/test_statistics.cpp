// Straight-line fit, correlation and special functions.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "comparison/statistics.h"
#include "core/error.h"
#include "support/fatal.h"

namespace kavo {
namespace {

const std::string betacf_failure =
    "Numerical Recipes run-time error...\n"
    "a or b too big, or MAXIT too small in betacf\n"
    "...now exiting to system...\n";

using kavo_test::fatal_text;

// Slot 0 is never read: fill it with a value that would spoil any sum.
std::vector<float> one_based(std::initializer_list<float> v) {
    std::vector<float> out{std::numeric_limits<float>::quiet_NaN()};
    out.insert(out.end(), v);
    return out;
}

TEST(Pearsn, WorkedExample) {
    // Double-precision reference: r = 0.636343963, atanh(r) = 0.752005637,
    // two-sided t-test for df = 2: 1 - t/sqrt(2 + t^2) = 0.363656037.
    const auto x = one_based({1.0f, 2.0f, 3.0f, 4.5f});
    const auto y = one_based({2.0f, 1.0f, 4.0f, 3.3f});
    float r = 0, prob = 0, z = 0;
    pearsn(x.data(), y.data(), 4, r, prob, z);
    EXPECT_NEAR(r, 0.6363440, 2e-6);
    EXPECT_NEAR(z, 0.7520056, 2e-6);
    EXPECT_NEAR(prob, 0.3636560, 2e-5);
}

TEST(Pearsn, CollinearWithExactUnitR) {
    // r = 1: z = 0.5 ln(2 / 1e-20) = 23.3724; prob = (2/pi) sqrt(2e-20) = 9.0e-11.
    const auto x = one_based({1.0f, 2.0f, 3.0f});
    float r = 0, prob = 0, z = 0;
    pearsn(x.data(), x.data(), 3, r, prob, z);
    EXPECT_EQ(r, 1.0f);
    EXPECT_NEAR(z, 23.37242, 1e-4);
    EXPECT_NEAR(prob, 9.0032e-11, 1e-14);
}

TEST(Pearsn, FailsInBetacf) {
    // y = 1.1 x in single precision gives r = 1 + 2^-23: t is not a number.
    const auto x = one_based({0.1f, 0.6f, 9.7f});
    const auto y = one_based({0.11f, 0.66f, 10.67f});
    // One and two points leave no degree of freedom for the significance.
    const auto a = one_based({1.0f, 2.0f});
    const auto b = one_based({3.0f, 1.0f});
    float r = 0, prob = 0, z = 0;
    EXPECT_EQ(fatal_text([&] { pearsn(x.data(), y.data(), 3, r, prob, z); }), betacf_failure);
    EXPECT_GT(r, 1.0f);
    EXPECT_EQ(fatal_text([&] { pearsn(a.data(), b.data(), 2, r, prob, z); }), betacf_failure);
    EXPECT_EQ(fatal_text([&] { pearsn(a.data(), b.data(), 1, r, prob, z); }), betacf_failure);
}

TEST(Fit, WorkedExample) {
    // Least squares by hand: b = 19.4/10, a = 5 - 2.5 b, chi2 = 0.082,
    // sigdat = sqrt(0.041): siga = sigdat sqrt(1/4 + 6.25/5), sigb = sigdat / sqrt(5).
    const auto x = one_based({1.0f, 2.0f, 3.0f, 4.0f});
    const auto y = one_based({2.1f, 3.9f, 6.2f, 7.8f});
    const auto sig = one_based({0.0f, 0.0f, 0.0f, 0.0f});
    float a = 0, b = 0, siga = 0, sigb = 0, chi2 = 0, q = 0;
    fit(x.data(), y.data(), 4, sig.data(), 0, a, b, siga, sigb, chi2, q);
    EXPECT_NEAR(a, 0.15, 1e-5);
    EXPECT_NEAR(b, 1.94, 1e-6);
    EXPECT_NEAR(siga, 0.2479919, 1e-5);
    EXPECT_NEAR(sigb, 0.0905539, 1e-6);
    EXPECT_NEAR(chi2, 0.082, 1e-5);
    EXPECT_EQ(q, 1.0f);
}

TEST(Fit, DegenerateInputsGiveNonFiniteValuesWithoutMessage) {
    float a = 0, b = 0, siga = 0, sigb = 0, chi2 = 0, q = 0;
    const auto sig = one_based({0.0f, 0.0f, 0.0f});
    const auto same = one_based({2.0f, 2.0f, 2.0f});
    const auto y = one_based({1.0f, 2.0f, 3.0f});
    fit(same.data(), y.data(), 3, sig.data(), 0, a, b, siga, sigb, chi2, q);
    EXPECT_FALSE(std::isfinite(b));
    EXPECT_FALSE(std::isfinite(sigb));

    const auto x2 = one_based({1.0f, 2.0f});
    fit(x2.data(), y.data(), 2, sig.data(), 0, a, b, siga, sigb, chi2, q);
    EXPECT_FLOAT_EQ(b, 1.0f);
    EXPECT_FALSE(std::isfinite(siga));
    EXPECT_FALSE(std::isfinite(sigb));
}

TEST(Gammln, KnownValues) {
    // ln Gamma: 0 at 1 and 2, ln sqrt(pi) at 0.5, ln 9! at 10, math.lgamma(3.7).
    struct Case {
        float xx;
        double expected;
    } cases[] = {{1.0f, 0.0},
                 {2.0f, 0.0},
                 {0.5f, 0.5723649429},
                 {10.0f, 12.8018274801},
                 {3.7f, 1.4280723267}};
    for (const auto& c : cases) EXPECT_NEAR(gammln(c.xx), c.expected, 2e-6) << c.xx;
}

TEST(Betai, EndPointsAndClosedForms) {
    EXPECT_EQ(betai(2.5f, 0.5f, 0.0f), 0.0f);
    EXPECT_EQ(betai(2.5f, 0.5f, 1.0f), 1.0f);
    // I_x(a, 1) = x^a and, by symmetry, I_x(1, b) = 1 - (1 - x)^b; I_0.5(a, a) = 1/2.
    EXPECT_NEAR(betai(3.0f, 1.0f, 0.4f), 0.064, 1e-6);
    EXPECT_NEAR(betai(1.0f, 2.0f, 0.7f), 0.91, 1e-6);
    EXPECT_NEAR(betai(4.5f, 4.5f, 0.5f), 0.5, 1e-6);
}

TEST(Betai, RangeAndConvergenceFailures) {
    const std::string bad_x =
        "Numerical Recipes run-time error...\nBad x in routine betai\n"
        "...now exiting to system...\n";
    EXPECT_EQ(fatal_text([] { betai(1.0f, 1.0f, -0.01f); }), bad_x);
    EXPECT_EQ(fatal_text([] { betai(1.0f, 1.0f, 1.01f); }), bad_x);
    // A NaN passes the range test and never converges.
    EXPECT_EQ(fatal_text([] { betai(1.0f, 0.5f, std::numeric_limits<float>::quiet_NaN()); }),
              betacf_failure);
}

}  // namespace
}  // namespace kavo

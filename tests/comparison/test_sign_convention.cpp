// The note on lists that give 15N couplings with the other sign.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "comparison/coupling_comparison.h"
#include "comparison/sign_convention.h"
#include "input/coupling_types.h"

namespace kavo {
namespace {

const Saupe tensor{5.0e-4, 3.0e-4, 1.0e-4, -2.0e-4, 0.7e-4};
const double vectors[8][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1},    {1, 1, 0},
                              {1, 0, 1}, {0, 1, 1}, {1, -1, 0.5}, {0.3, 0.2, -1}};

// Couplings of the given types on the first vectors, computed exactly from
// `tensor`; the 15N ones (types 0 and 3) times `sign_15n`.
template <int N>
Couplings exact(const int (&types)[N], double sign_15n) {
    static_assert(N <= 8);
    Couplings c;
    for (int k = 0; k < N; ++k) {
        const int t = types[k];
        const double* v = vectors[k];
        double d = findD(v[0], v[1], v[2], maxDIPCOUP[t] * radiusInCubeDCTypes[t], tensor);
        if (t == 0 || t == 3) d *= sign_15n;
        c.push(k + 1, d, t);
        c.coor_x.back() = v[0];
        c.coor_y.back() = v[1];
        c.coor_z.back() = v[2];
        c.has_vector.back() = 1;
    }
    return c;
}

std::string format_q(double q) {
    char b[32];
    std::snprintf(b, sizeof b, "%.2f", q);
    return b;
}

const int nh_only[8] = {0, 0, 0, 0, 0, 0, 0, 0};
// Types 0 and 3 sit at positions 0, 3 and 4, so a negative sign_15n flips three couplings of eight
// and leaves the other five as a reference.
const int mixed[8] = {0, 1, 2, 3, 0, 1, 2, 4};
const std::string why =
    " (deposited lists often give 15N couplings as if the 15N gyromagnetic ratio were positive)";

TEST(SignConvention, NhCouplingsAgainstThePrediction) {
    const EffectiveSettings settings;
    const auto as_physical = check_sign_convention(exact(nh_only, 1.0), tensor, settings);
    ASSERT_TRUE(as_physical.nh_r);
    EXPECT_NEAR(*as_physical.nh_r, 1.0, 1e-12);
    EXPECT_FALSE(as_physical.q_as_read);  // one type: no fit to compare
    EXPECT_EQ(as_physical.verdict, SignVerdict::as_read);
    EXPECT_EQ(sign_convention_note(as_physical, "f", false), "");

    const auto negated = check_sign_convention(exact(nh_only, -1.0), tensor, settings);
    EXPECT_NEAR(*negated.nh_r, -1.0, 1e-12);
    EXPECT_EQ(negated.verdict, SignVerdict::nh_anticorrelated);
    EXPECT_STREQ(sign_verdict_name(negated.verdict), "nh_anticorrelated");
    EXPECT_EQ(sign_convention_note(negated, "f", false),
              "f: the N-H couplings correlate with the steric prediction at r = -1.00" + why +
                  ": --flip-15n negates the N-H and C'-N couplings as they are read");
    EXPECT_EQ(sign_convention_note(negated, "f", true),
              "f: the N-H couplings correlate with the steric prediction at r = -1.00" + why +
                  "; they were negated as read (--flip-15n): run without --flip-15n");
    // Only the N-H couplings are correlated. Three negated ones beside two
    // Calpha-Halpha ones (predicted 4.31 and 17.25 Hz, as read): the three
    // give r = -1, all five together r = +0.33 (hand computation), and five
    // couplings are too few for the fit.
    const int nh_and_ch[5] = {1, 1, 0, 0, 0};
    const auto five = check_sign_convention(exact(nh_and_ch, -1.0), tensor, settings);
    ASSERT_TRUE(five.nh_r);
    EXPECT_NEAR(*five.nh_r, -1.0, 1e-12);
    EXPECT_FALSE(five.q_as_read);
    EXPECT_EQ(sign_convention_note(five, "f", false),
              "f: the N-H couplings correlate with the steric prediction at r = -1.00" + why +
                  ": --flip-15n negates the N-H and C'-N couplings as they are read");
    // The boundary counts.
    SignConventionCheck half;
    half.nh_r = -0.5;
    EXPECT_EQ(sign_verdict(half), SignVerdict::nh_anticorrelated);
    EXPECT_NE(sign_convention_note(half, "f", false), "");
    half.nh_r = -0.49;
    EXPECT_EQ(sign_verdict(half), SignVerdict::as_read);
    EXPECT_EQ(sign_convention_note(half, "f", false), "");
}

TEST(SignConvention, FitWithFlipped15nCouplings) {
    const EffectiveSettings settings;
    // Another prediction, so that only the fit can tell.
    const Saupe other{1e-4, 0, 0, 0, 0};
    const auto consistent = check_sign_convention(exact(mixed, 1.0), other, settings);
    ASSERT_TRUE(consistent.q_as_read && consistent.q_flipped);
    EXPECT_LT(*consistent.q_as_read, 1e-6);
    EXPECT_GT(*consistent.q_flipped, 0.1);
    EXPECT_EQ(consistent.verdict, SignVerdict::as_read);
    EXPECT_EQ(sign_convention_note(consistent, "f", false), "");

    const auto deposited = check_sign_convention(exact(mixed, -1.0), other, settings);
    EXPECT_LT(*deposited.q_flipped, 1e-6);
    EXPECT_EQ(deposited.verdict, SignVerdict::negated_fits);
    EXPECT_STREQ(sign_verdict_name(deposited.verdict), "negated_fits");
    // The fit outweighs the N-H correlation when both speak.
    SignConventionCheck both = deposited;
    both.nh_r = -0.9;
    EXPECT_EQ(sign_verdict(both), SignVerdict::negated_fits);
    EXPECT_EQ(sign_convention_note(deposited, "f", false),
              "f: a fit with the 15N couplings negated reaches Q = 0.00 against Q = " +
                  format_q(*deposited.q_as_read) + " as read" + why +
                  ": --flip-15n negates the N-H and C'-N couplings as they are read");
}

}  // namespace
}  // namespace kavo

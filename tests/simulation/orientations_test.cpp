/*
 * Checks the table of Euler angles, the order matrix elements computed from it and the rotation of
 * vectors. Sampling fills the angle rows, setup_lists derives five element lists from them, and
 * the uniformity check averages those lists, so the calls must come in that order. Rows and lists
 * count from 1, and entry 0 is a placeholder. Table angles are in degrees, while the rotation
 * functions take radians.
 */
#include <gtest/gtest.h>

#include <map>
#include <utility>

#include "core/error.h"
#include "pipeline.h"
#include "support/fatal.h"

namespace kavo {
namespace {

TEST(OrientationSampling, DefaultsGive1872Orientations) {
    Orientations o;
    ASSERT_EQ(grid_orientation_sampling(9, 18, 18, o), 1872);
    ASSERT_EQ(o.n(), 1872);
    // Rows per theta band, in table order.
    std::map<double, int> per_band;
    for (int k = 1; k <= o.n(); ++k) ++per_band[o.eulerangle[static_cast<size_t>(k)][1]];
    // Phi steps per band follow 18 * sin(theta), rounded: 3.13 gives 3 at 10 degrees and 13.79
    // gives 14 at 50. They add up to 104, and 104 * 18 psi steps = 1872.
    const int expected[] = {3, 9, 14, 17, 18, 17, 14, 9, 3};
    int b = 0;
    // The map sorts by theta, so b counts the bands upwards from 10 degrees.
    for (const auto& [theta, rows] : per_band) {
        EXPECT_EQ(theta, 10.0 + 20.0 * b);
        EXPECT_EQ(rows, expected[b] * 18) << theta;
        ++b;
    }
    EXPECT_EQ(b, 9);
    const std::array<double, 4> row1{0.0, 10.0, 0.0, 0.0}, row2{0.0, 10.0, 0.0, 20.0};
    EXPECT_EQ(o.eulerangle[1], row1);
    EXPECT_EQ(o.eulerangle[2], row2);
    // Last row of the first band: third phi step, last psi step.
    const std::array<double, 4> row54{0.0, 10.0, 240.0, 340.0};
    // Psi runs fastest, then phi: 3 phi steps of 120 degrees times 18 psi steps end the band at
    // row 54.
    EXPECT_EQ(o.eulerangle[54], row54);
}

TEST(OrientationSampling, SetSizes) {
    Orientations o;
    EXPECT_EQ(grid_orientation_sampling(18, 36, 36, o), 14832);
    EXPECT_EQ(o.n(), 14832);
    // One band at 90 degrees with all phi steps.
    EXPECT_EQ(grid_orientation_sampling(1, 7, 2, o), 14);
    EXPECT_EQ(o.eulerangle[1][1], 90.0);
    // With 2 psi steps per phi step, row 13 is the first row of the seventh phi step.
    EXPECT_EQ(o.eulerangle[13][2], 6 * (360.0 / 7));
    // 279998 rows are accepted; the next test shows 1 * 3 * 93333 = 279999 refused.
    EXPECT_EQ(grid_orientation_sampling(1, 2, 139999, o), 279998);
}

TEST(OrientationSampling, RefusesTooManyOrientations) {
    const std::string msg =
        "run-time error...\nToo many requested orientations ...\n...now exiting to system...\n";
    for (auto [dt, dp, dps] : {std::tuple{1, 3, 93333}, {18, 360, 360}, {2000000000, 1, 1}}) {
        Orientations o;
        EXPECT_EQ(kavo_test::fatal_text([&] { grid_orientation_sampling(dt, dp, dps, o); }), msg)
            << dt << " " << dp << " " << dps;
    }
}

// A tie goes down, so 2.5 gives 2 and 0.5 gives 0, where std::round would give 3 and 1.
TEST(OrientationSampling, PhiStepsRoundUpOnlyAboveOneHalf) {
    struct Case {
        double t;
        int steps;
    } cases[] = {{2.5, 2}, {2.51, 3}, {2.49, 2}, {3.0, 3}, {0.5, 0}, {0.51, 1}, {17.72, 18}};
    for (const Case& c : cases) EXPECT_EQ(phi_step_count(c.t), c.steps) << c.t;
}

TEST(OrientationLists, ElementsDoNotDependOnPsi) {
    Orientations o;
    grid_orientation_sampling(9, 18, 18, o);
    setup_lists(o);
    ASSERT_EQ(o.szz_orient.size(), 1873u);
    std::map<std::pair<double, double>, int> first;
    for (int k = 1; k <= o.n(); ++k) {
        const auto& r = o.eulerangle[static_cast<size_t>(k)];
        // emplace keeps the first row found for a theta and phi pair; later rows with that pair
        // differ in psi and are compared with it exactly.
        const auto [it, fresh] = first.emplace(std::pair{r[1], r[2]}, k);
        if (fresh) continue;
        const size_t a = static_cast<size_t>(it->second), b = static_cast<size_t>(k);
        EXPECT_EQ(o.szz_orient[a], o.szz_orient[b]);
        EXPECT_EQ(o.sxx_yy_orient[a], o.sxx_yy_orient[b]);
        EXPECT_EQ(o.sxy_orient[a], o.sxy_orient[b]);
        EXPECT_EQ(o.sxz_orient[a], o.sxz_orient[b]);
        EXPECT_EQ(o.syz_orient[a], o.syz_orient[b]);
    }
    EXPECT_EQ(first.size(), 104u);
}

TEST(OrientationLists, ElementsAreTheOrderMatrixOfTheTurnedZAxis) {
    // (3 n n^T - I) / 2 with n = (cos phi sin theta, sin phi sin theta, cos theta).
    Orientations o;
    o.eulerangle.push_back({0.0, 30.0, 45.0, 200.0});
    o.eulerangle.push_back({0.0, 0.0, 0.0, 0.0});
    setup_lists(o);
    // The shortened pi has to match the one used in the computation: a more exact value would
    // shift the 30 degree angle by about 7e-11, far beyond the 1e-15 tolerance.
    const double d = 3.141592654 / 180.0;
    const double nx = std::cos(45 * d) * std::sin(30 * d), ny = std::sin(45 * d) * std::sin(30 * d),
                 nz = std::cos(30 * d);
    EXPECT_NEAR(o.szz_orient[1], (3 * nz * nz - 1) / 2, 1e-15);
    EXPECT_NEAR(o.sxx_yy_orient[1], 1.5 * (nx * nx - ny * ny), 1e-15);
    EXPECT_NEAR(o.sxy_orient[1], 1.5 * nx * ny, 1e-15);
    EXPECT_NEAR(o.sxz_orient[1], 1.5 * nx * nz, 1e-15);
    EXPECT_NEAR(o.syz_orient[1], 1.5 * ny * nz, 1e-15);
    // Unturned, n is (0, 0, 1), so the first element is (3 - 1) / 2 = 1 and the others vanish.
    EXPECT_EQ(o.szz_orient[2], 1.0);
    EXPECT_EQ(o.sxx_yy_orient[2], 0.0);

    Saupe mean{};
    check_Saupe_uniformity(o, mean);
    // The mean runs over both rows; the second adds 1 to the first element and 0 to the last.
    EXPECT_EQ(mean[0], (o.szz_orient[1] + 1.0) / 2);
    EXPECT_EQ(mean[4], o.syz_orient[1] / 2);
}

TEST(OrientationLists, TraceTestEndsTheRunOnStandardOutput) {
    EXPECT_NO_THROW(check_traceless(3, 0.25, 0.25, -0.5));
    EXPECT_NO_THROW(check_traceless(3, 1e-15, 0.0, 0.0));
    EXPECT_NO_THROW(check_traceless(3, -1.0, 0.0, 0.0));  // a negative sum is not tested
    // The sum is slightly above 1, but six decimals print it as 1.000000e+00.
    EXPECT_EQ(kavo_test::fatal_text([] { check_traceless(7, 0.5, 0.5, 1e-14); }, Stream::out),
              "Saupe matrix not traceless ...\n"
              "7: sum = 1.000000e+00   5.000000e-01   5.000000e-01   1.000000e-14\n");
}

TEST(Rotation, AxisVectorsAreTheColumnsOfM) {
    // theta 90, phi 0, psi 0: M = [[0,0,-1],[0,1,0],[1,0,0]] up to rounding.
    const double h = 3.141592654 / 2.0;
    double ax[4] = {9, 9, 9, 9}, ay[4], az[4];
    rotate_coorsystem(h, 0.0, 0.0, ax, ay, az);
    EXPECT_EQ(ax[0], 9.0);  // entry 0 is left alone
    // The shortened pi leaves the cosine of h near -2e-10 instead of 0, hence the tolerance, while
    // its sine still rounds to exactly 1.
    EXPECT_NEAR(ax[1], 0.0, 1e-9);
    EXPECT_EQ(ax[3], 1.0);
    EXPECT_EQ(ay[2], 1.0);
    EXPECT_EQ(az[1], -1.0);
    EXPECT_NEAR(az[3], 0.0, 1e-9);
    const double v[4] = {0.0, 1.0, 2.0, 3.0};
    double r[4];
    rotate_vector(h, 0.0, 0.0, v, r);
    // The rows of M are applied to v: (0, 0, -1) times (1, 2, 3) gives -3.
    EXPECT_NEAR(r[1], -3.0, 1e-9);
    EXPECT_NEAR(r[2], 2.0, 1e-12);
    EXPECT_NEAR(r[3], 1.0, 1e-9);
}

}  // namespace
}  // namespace kavo

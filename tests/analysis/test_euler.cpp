/*
 * Checks how the axes of an eigenvector matrix turn into Euler angles in degrees. One matrix
 * yields four frames, one for each choice of sign of its y and z axes, and so four angle triples.
 * Fixed frames pin exact values, degenerate cases and clamping. A seeded random run then takes
 * matrices through jacobirx, sort_eigensystem and eigVec2euler in that order and rebuilds frame 0
 * from its angles. Matrices are 4x4 with indices 1..3 in use, while frames count from 0.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "analysis/eigen_solver.h"
#include "analysis/euler_angles.h"
#include "analysis/tensor_frames.h"

namespace kavo {
namespace {

// Index k is the frame, 0..3, in the sign order that FramesAreRightHandedSignPairs pins. The
// arrays go straight to eigVec2euler as its outputs.
struct Angles {
    double a[4], b[4], g[4];
};

// eigenvector columns (indices 1..3) given as z, y, x axes
Angles angles_of(const double zc[3], const double yc[3], const double xc[3]) {
    // Row and column 0 stay zero because the solver's indices start at 1, hence the i + 1 below.
    double v[4][4] = {};
    for (int i = 0; i < 3; ++i) {
        v[i + 1][1] = zc[i];
        v[i + 1][2] = yc[i];
        v[i + 1][3] = xc[i];
    }
    Angles r{};
    // EXPECT and not ASSERT, since an ASSERT returns without a value and so compiles only in void
    // functions.
    EXPECT_EQ(eigVec2euler(v, r.a, r.b, r.g), 0);
    return r;
}

// Compares plain numbers, not circular distances, so 360 where 0 is wanted fails. The degenerate
// cases rely on this; adist is the helper that forgives a full turn.
void expect_triples(const Angles& r, const double want[4][3], double tol) {
    for (int k = 0; k < 4; ++k) {
        EXPECT_NEAR(r.a[k], want[k][0], tol) << "frame " << k;
        EXPECT_NEAR(r.b[k], want[k][1], tol) << "frame " << k;
        EXPECT_NEAR(r.g[k], want[k][2], tol) << "frame " << k;
    }
}

TEST(Euler, FramesAreRightHandedSignPairs) {
    const double e[3][3] = {{0.6, 0.8, 0.0}, {-0.8, 0.6, 0.0}, {0.0, 0.0, 1.0}};
    // column 0 (z axis) = (0.6, -0.8, 0), column 1 (y axis) = (0.8, 0.6, 0)
    double X[4][3], Y[4][3], Z[4][3];
    EXPECT_EQ(make_eigVecList(e, X, Y, Z), 4);
    // Y flips on every step and Z on every second one, so k = 0..3 stands for (+,+), (-,+), (+,-),
    // (-,-). Flipping a sign loses no bits, which is why the comparisons below can be exact.
    const double sy[4] = {1, -1, 1, -1}, sz[4] = {1, 1, -1, -1};
    for (int k = 0; k < 4; ++k) {
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(Y[k][i], sy[k] * e[i][1]);
            EXPECT_EQ(Z[k][i], sz[k] * e[i][0]);
        }
        // X is derived as Y x Z, never given a sign of its own. That keeps each of the four frames
        // right-handed whatever signs Y and Z carry.
        EXPECT_DOUBLE_EQ(X[k][0], Y[k][1] * Z[k][2] - Y[k][2] * Z[k][1]);
        EXPECT_DOUBLE_EQ(X[k][1], Y[k][2] * Z[k][0] - Y[k][0] * Z[k][2]);
        EXPECT_DOUBLE_EQ(X[k][2], Y[k][0] * Z[k][1] - Y[k][1] * Z[k][0]);
    }
    // Y x Z for y = (0.8, 0.6, 0), z = (0.6, -0.8, 0) is (0, 0, -1)
    EXPECT_DOUBLE_EQ(X[0][2], -1.0);
    // X takes the product of both signs: (-1)(-1) leaves frame 3 with the same X as frame 0, while
    // the single flip in frame 1 turns it round.
    EXPECT_DOUBLE_EQ(X[3][2], -1.0);
    EXPECT_DOUBLE_EQ(X[1][2], 1.0);
}

TEST(Euler, WorkedExampleFourSolutions) {
    const double z[3] = {-2.833577e-01, 4.026251e-02, 9.581687e-01};
    const double y[3] = {-3.475956e-01, 9.268693e-01, -1.417412e-01};
    const double x[3] = {8.938041e-01, 3.732187e-01, 2.486405e-01};
    const Angles r = angles_of(z, y, x);
    // The rows follow from the first one by half turns: 330.31 - 180 = 150.31, 180 - 330.31 + 360
    // = 209.69 and 360 - 330.31 = 29.69 for alpha, 180 - 16.63 = 163.37 for beta, and 8.09 + 180 =
    // 188.09 for gamma.
    const double want[4][3] = {{330.31, 16.63, 8.09},
                               {150.31, 16.63, 8.09},
                               {209.69, 163.37, 188.09},
                               {29.69, 163.37, 188.09}};
    expect_triples(r, want, 0.005);
}

TEST(Euler, DegenerateFramesAlongZ) {
    // With z along the polar axis sin(beta) is 0 and only a combination of alpha and gamma is
    // defined. The expected rows put the whole turn into alpha and keep gamma at 0.
    const double z[3] = {0, 0, 1}, y[3] = {0, 1, 0}, x[3] = {1, 0, 0};
    const Angles r = angles_of(z, y, x);
    const double want[4][3] = {{0, 0, 0}, {180, 0, 0}, {0, 180, 0}, {180, 180, 0}};
    expect_triples(r, want, 1e-5);
    // a zero (or negative zero) sine gives 0, never 360
    EXPECT_EQ(r.a[0], 0.0);
    EXPECT_EQ(r.a[2], 0.0);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(r.g[k], 0.0);
}

TEST(Euler, IdentityEigenvectorsOfZeroTensor) {
    // Here z lies along the first coordinate, so beta is 90 in all four frames. Y x Z is (0, 0,
    // -1), opposite to the x passed in, and the expected alpha of 180 in frame 0 belongs to that
    // product.
    const double z[3] = {1, 0, 0}, y[3] = {0, 1, 0}, x[3] = {0, 0, 1};
    const Angles r = angles_of(z, y, x);
    const double want[4][3] = {{180, 90, 180}, {0, 90, 180}, {0, 90, 0}, {180, 90, 0}};
    expect_triples(r, want, 1e-5);
}

TEST(Euler, PiIsTheShortValue) {
    // 180 degrees comes out as pi_true * 180 / 3.14159265
    double M[4][4] = {};
    // A half turn about the second axis. Its [3][3] of -1 makes beta exactly acos(-1).
    M[1][1] = -1;
    M[2][2] = 1;
    M[3][3] = -1;
    double ang[4];
    inv_euler(M, ang);
    // Exact equality also fixes the order of operations, multiply by 180 and then divide. The
    // short divisor lifts the result about 2e-7 above 180, which is why other tests allow 1e-5
    // around 180.
    EXPECT_EQ(ang[2], std::acos(-1.0) * 180.0 / 3.14159265);
    EXPECT_GT(ang[2], 180.0);
}

TEST(Euler, GetEulerNormalisesColumns) {
    double unit[4][4] = {}, scaled[4][4] = {};
    const double c = std::cos(0.3), s = std::sin(0.3);
    // rotation about x by 0.3: a general frame
    const double m[3][3] = {{1, 0, 0}, {0, c, -s}, {0, s, c}};
    // Each axis is a column and gets its own length. Left unscaled, the third would give a beta
    // cosine of 8 * cos(0.3), about 7.6, far outside the range of acos.
    const double f[3] = {2.0, 0.5, 8.0};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            unit[i + 1][j + 1] = m[i][j];
            scaled[i + 1][j + 1] = m[i][j] * f[j];
        }
    double a1[4], a2[4];
    EXPECT_EQ(get_euler(unit, a1), 0);
    EXPECT_EQ(get_euler(scaled, a2), 0);
    for (int i = 1; i <= 3; ++i) EXPECT_NEAR(a1[i], a2[i], 1e-12);
    EXPECT_NEAR(a1[2], 0.3 * 180.0 / 3.14159265, 1e-9);
}

// Cosines just past +-1 from rounding must not turn into nan.
TEST(Euler, CosinesAreClampedBeforeAcos) {
    // The smallest double above 1. Without a clamp, acos of it is nan.
    const double up = std::nextafter(1.0, 2.0);
    double M[4][4] = {};
    M[1][1] = 1;
    M[2][2] = 1;
    M[3][3] = up;
    double ang[4];
    inv_euler(M, ang);
    EXPECT_EQ(ang[1], 0.0);
    EXPECT_EQ(ang[2], 0.0);
    EXPECT_EQ(ang[3], 0.0);

    double N[4][4] = {};
    N[3][3] = 0.0;  // beta = 90, sin(beta) = 1
    N[3][1] = -up;  // alpha cosine below -1
    N[3][2] = 0.0;
    N[1][3] = -up;  // gamma cosine = -N[1][3] above 1
    N[2][3] = 0.0;
    inv_euler(N, ang);
    EXPECT_NEAR(ang[1], 180.0, 1e-5);
    EXPECT_NEAR(ang[2], 90.0, 1e-5);
    // A clamped cosine is exactly 1 and acos(1) is exactly 0, so no tolerance is needed here.
    EXPECT_EQ(ang[3], 0.0);

    // A proper rotation (alpha = 0, beta ~ 2.19, gamma ~ 91.8 degrees) whose
    // normalised X_z / sin(beta) rounds to 1 + 1.6e-14.
    const double X[3] = {-0.031821023075608385, -0.9987640221216174, 0.03818180988207634};
    const double Y[3] = {0.9994928434703693, -0.03184424361664005, 0.0};
    const double Z[3] = {0.0012158708556090736, 0.03816244572788152, 0.9992708088371886};
    double F[4][4] = {};
    double len[3] = {};
    for (int i = 0; i < 3; ++i) {
        F[i + 1][1] = X[i];
        F[i + 1][2] = Y[i];
        F[i + 1][3] = Z[i];
    }
    for (int j = 1; j <= 3; ++j)
        len[j - 1] = std::sqrt(F[1][j] * F[1][j] + F[2][j] * F[2][j] + F[3][j] * F[3][j]);
    // Repeats the normalising and the division by sin(beta) so that the test itself can see the
    // ratio pass 1.
    const double zz = F[3][3] / len[2];
    const double q = (F[3][1] / len[0]) / std::sin(std::acos(zz));
    // If rounding on some platform kept q at or below 1, the checks after this would pass without
    // reaching the clamp. The test then stops here instead.
    ASSERT_GT(q, 1.0) << "fixture no longer exercises the clamp";
    get_euler(F, ang);
    for (int i = 1; i <= 3; ++i) EXPECT_TRUE(std::isfinite(ang[i])) << i;
    EXPECT_EQ(ang[1], 0.0);
    EXPECT_NEAR(ang[2], 0.03819109320264094 * 180.0 / 3.14159265, 1e-6);
    EXPECT_NEAR(ang[3], 1.602645954842546 * 180.0 / 3.14159265, 1e-6);
}

double wrap(double a) {
    // fmod keeps the sign of its first argument: -150.31 stays -150.31 and becomes 209.69 after
    // the correction.
    double r = std::fmod(a, 360.0);
    if (r < 0) r += 360.0;
    return r;
}

// circular distance in degrees
double adist(double a, double b) {
    // For 359 and 1 the plain difference is 358, and the shorter way round is 2.
    const double d = std::fabs(wrap(a) - wrap(b));
    return std::fmin(d, 360.0 - d);
}

// Random order matrices: the four triples relate by the half turns, every
// triple rebuilds its frame as Rz(alpha) Ry(beta) Rz(gamma), ranges hold.
TEST(Euler, RandomFramesRelationsAndConvention) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    // The same short pi as in the conversion under test, so that its error cancels when going back
    // to radians.
    const double rad = 3.14159265 / 180.0;
    int checked = 0;
    for (int trial = 0; trial < 1000; ++trial) {
        double a[4][4] = {};
        const double s0 = u(rng), s1 = u(rng);
        // The diagonal sums to zero for any s0 and s1: with 0.6 and 0.2 it is -0.2, -0.4, 0.6.
        // Together with the mirrored off-diagonal values this gives a symmetric, traceless matrix.
        a[1][1] = -0.5 * (s0 - s1);
        a[2][2] = -0.5 * (s0 + s1);
        a[3][3] = s0;
        a[1][2] = a[2][1] = u(rng);
        a[1][3] = a[3][1] = u(rng);
        a[2][3] = a[3][2] = u(rng);
        double d[4], v[4][4];
        int nrot;
        jacobirx(a, d, v, nrot);
        sort_eigensystem(d, v);
        Angles r{};
        eigVec2euler(v, r.a, r.b, r.g);
        for (int k = 0; k < 4; ++k) {
            ASSERT_GE(r.b[k], 0.0);
            ASSERT_LE(r.b[k], 180.0);
            ASSERT_GE(r.a[k], 0.0);
            ASSERT_LE(r.a[k], 360.0);
            ASSERT_GE(r.g[k], 0.0);
            ASSERT_LE(r.g[k], 360.0);
        }
        // Alpha and gamma come from ratios over sin(beta), which lose their precision near the
        // poles. Such frames have passed the range checks above but are left out of the tighter
        // relations.
        if (std::sin(r.b[0] * rad) < 1e-3) continue;
        ++checked;
        const double tol = 1e-6;
        // The short pi shifts a half turn by about 2e-7 degrees, so 1e-6 leaves room for it.
        EXPECT_LT(adist(r.a[1], r.a[0] + 180), tol);
        EXPECT_LT(adist(r.b[1], r.b[0]), tol);
        EXPECT_LT(adist(r.g[1], r.g[0]), tol);
        EXPECT_LT(adist(r.a[2], 180 - r.a[0]), tol);
        EXPECT_LT(adist(r.b[2], 180 - r.b[0]), tol);
        EXPECT_LT(adist(r.g[2], r.g[0] + 180), tol);
        EXPECT_LT(adist(r.a[3], 360 - r.a[0]), tol);
        EXPECT_LT(adist(r.b[3], 180 - r.b[0]), tol);
        EXPECT_LT(adist(r.g[3], r.g[0] + 180), tol);

        // rows of Rz(a) Ry(b) Rz(g) are the axes X, Y, Z of frame 0
        const double ca = std::cos(r.a[0] * rad), sa = std::sin(r.a[0] * rad);
        const double cb = std::cos(r.b[0] * rad), sb = std::sin(r.b[0] * rad);
        const double cg = std::cos(r.g[0] * rad), sg = std::sin(r.g[0] * rad);
        const double R[3][3] = {{ca * cb * cg - sa * sg, -ca * cb * sg - sa * cg, ca * sb},
                                {sa * cb * cg + ca * sg, -sa * cb * sg + ca * cg, sa * sb},
                                {-sb * cg, sb * sg, cb}};
        double Y[3], Z[3], X[3];
        for (int i = 0; i < 3; ++i) {
            Z[i] = v[i + 1][1];
            Y[i] = v[i + 1][2];
        }
        // Built from Y and Z instead of read from column 3, because an eigenvector's sign is
        // arbitrary and the three columns may form a left-handed set.
        X[0] = Y[1] * Z[2] - Y[2] * Z[1];
        X[1] = Y[2] * Z[0] - Y[0] * Z[2];
        X[2] = Y[0] * Z[1] - Y[1] * Z[0];
        for (int j = 0; j < 3; ++j) {
            EXPECT_NEAR(R[0][j], X[j], 1e-7) << trial;
            EXPECT_NEAR(R[1][j], Y[j], 1e-7) << trial;
            EXPECT_NEAR(R[2][j], Z[j], 1e-7) << trial;
        }
    }
    // Keeps the skip above from emptying the test: more than 900 of the 1000 frames must have been
    // compared.
    EXPECT_GT(checked, 900);
}

}  // namespace
}  // namespace kavo

/*
 * Checks the eigenvalue solver and the sorting step that follows it, on small symmetric matrices.
 * Sym3 supplies the matrix, jacobirx turns it into eigenvalues d and eigenvector columns v, and
 * sort_eigensystem then reorders both together by decreasing magnitude. Arrays are indexed from 1,
 * so element 0 is padding. Exact comparisons are used where values are only copied or moved,
 * tolerances where rotations round.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "analysis/eigen_solver.h"
#include "core/error.h"

namespace kavo {
namespace {

// Both triangles are filled, so a test can see which of them the solver overwrites.
struct Sym3 {
    double a[4][4] = {};
    Sym3(double xx, double yy, double zz, double xy, double xz, double yz) {
        a[1][1] = xx;
        a[2][2] = yy;
        a[3][3] = zz;
        a[1][2] = a[2][1] = xy;
        a[1][3] = a[3][1] = xz;
        a[2][3] = a[3][2] = yz;
    }
};

TEST(Jacobi, DiagonalInputReturnsAtOnceWithIdentity) {
    Sym3 m(-0.0005, -0.0005, 0.001, 0.0, 0.0, 0.0);
    double d[4] = {}, v[4][4] = {};
    // Starts at -1 so that the 0 expected below must have been written by the solver.
    int nrot = -1;
    jacobirx(m.a, d, v, nrot);
    EXPECT_EQ(nrot, 0);
    EXPECT_EQ(d[1], -0.0005);
    EXPECT_EQ(d[2], -0.0005);
    EXPECT_EQ(d[3], 0.001);
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) EXPECT_EQ(v[i][j], i == j ? 1.0 : 0.0);

    // The largest value sits in column 3 and changes places with column 1, while the equal pair
    // keeps its exchanged order. A stable sort would give z, x, y instead.
    sort_eigensystem(d, v);
    EXPECT_EQ(d[1], 0.001);
    EXPECT_EQ(d[2], -0.0005);
    EXPECT_EQ(d[3], -0.0005);
    // columns z, y, x of the molecule
    const double expect[4][4] = {{}, {0, 0, 0, 1}, {0, 0, 1, 0}, {0, 1, 0, 0}};
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) EXPECT_EQ(v[i][j], expect[i][j]) << i << "," << j;
}

TEST(Jacobi, AllZeroKeepsAxesInOrder) {
    Sym3 m(0, 0, 0, 0, 0, 0);
    double d[4] = {}, v[4][4] = {};
    int nrot = -1;
    jacobirx(m.a, d, v, nrot);
    sort_eigensystem(d, v);
    EXPECT_EQ(nrot, 0);
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) EXPECT_EQ(v[i][j], i == j ? 1.0 : 0.0);
}

TEST(Jacobi, WorkedExampleConvergesAndConsumesUpperTriangle) {
    // order vector (5e-4, 3e-4, 1e-4, -2e-4, 0.7e-4)
    Sym3 m(-1.0e-4, -4.0e-4, 5.0e-4, 1.0e-4, -2.0e-4, 0.7e-4);
    // The copy is needed because the solver destroys the upper triangle of its input.
    const Sym3 orig = m;
    double d[4] = {}, v[4][4] = {};
    int nrot = 0;
    jacobirx(m.a, d, v, nrot);
    EXPECT_GT(nrot, 0);
    EXPECT_EQ(m.a[1][2], 0.0);
    EXPECT_EQ(m.a[1][3], 0.0);
    EXPECT_EQ(m.a[2][3], 0.0);
    // The diagonal and lower triangle must survive bit for bit; the eigenvalues go to d, not back
    // into the matrix.
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= i; ++j) EXPECT_EQ(m.a[i][j], orig.a[i][j]);

    sort_eigensystem(d, v);
    EXPECT_NEAR(d[1], 5.620871e-4, 1e-10);
    EXPECT_NEAR(d[2], -4.482068e-4, 1e-10);
    EXPECT_NEAR(d[3], -1.138803e-4, 1e-10);
    // An eigenvector's sign is mathematically free, so these lines also pin the sign that the
    // solver's rotations produce.
    EXPECT_NEAR(v[1][1], -0.2833577, 1e-7);
    EXPECT_NEAR(v[2][1], 0.04026251, 1e-8);
    EXPECT_NEAR(v[3][1], 0.9581687, 1e-7);
}

struct SortCase {
    double in[3];
    double out[3];
    int from[3];  // which input column lands in each output column
};

TEST(Jacobi, SortByDecreasingMagnitudeStrictly) {
    const SortCase cases[] = {
        {{-2, 2, 0}, {-2, 2, 0}, {1, 2, 3}},              // equal magnitudes stay
        {{0.1, -0.3, 0.2}, {-0.3, 0.2, 0.1}, {2, 3, 1}},  // sign does not matter
        {{1, 2, 3}, {3, 2, 1}, {3, 2, 1}},
        {{0, 1e-3, -1e-3}, {1e-3, -1e-3, 0}, {2, 3, 1}},
        {{5, 5, 5}, {5, 5, 5}, {1, 2, 3}},
    };
    for (const auto& c : cases) {
        double val[4] = {0, c.in[0], c.in[1], c.in[2]};
        double vec[4][4] = {};
        // column j holds (j, 10j, 100j): makes every move visible, and signs
        for (int j = 1; j <= 3; ++j) {
            vec[1][j] = j;
            vec[2][j] = 10.0 * j;
            vec[3][j] = -100.0 * j;
        }
        EXPECT_EQ(sort_eigensystem(val, vec), 0);
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(val[k + 1], c.out[k]) << c.in[0] << " " << c.in[1] << " " << c.in[2];
            // The column must travel with its value, unscaled and with its sign kept: for from =
            // {2, 3, 1}, output column 1 holds (2, 20, -200).
            const double j = c.from[k];
            EXPECT_EQ(vec[1][k + 1], j);
            EXPECT_EQ(vec[2][k + 1], 10.0 * j);
            EXPECT_EQ(vec[3][k + 1], -100.0 * j);
        }
    }
}

TEST(Jacobi, NanOffDiagonalEndsAfterSweepLimit) {
    // NaN never compares equal to zero, so the off-diagonal part cannot pass as vanished and only
    // the iteration limit ends the loop.
    Sym3 m(1, 2, 3, std::numeric_limits<double>::quiet_NaN(), 0.5, 0.25);
    double d[4] = {}, v[4][4] = {};
    int nrot = 0;
    try {
        jacobirx(m.a, d, v, nrot);
        FAIL() << "no fatal error";
    } catch (const Fatal& f) {
        EXPECT_EQ(f.text(),
                  "Numerical Recipes run-time error...\nToo many iterations in routine jacobi\n"
                  "...now exiting to system...\n");
        EXPECT_EQ(f.stream(), Stream::err);
    }
}

// Random symmetric traceless matrices: V diag(d) V^T gives back the matrix,
// V is orthonormal and the sorted magnitudes do not increase.
TEST(Jacobi, RandomTracelessReconstruct) {
    // The fixed seed makes a failing trial number repeatable with the same library.
    std::mt19937 rng(20240611);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    for (int trial = 0; trial < 2000; ++trial) {
        const double scale = (trial % 2) ? 1e-3 : 1.0;
        const double s0 = scale * u(rng), s1 = scale * u(rng);
        double xy = scale * u(rng), xz = scale * u(rng), yz = scale * u(rng);
        if (trial % 7 == 0) xz = 0.0;  // some sparse ones
        // Trials divisible by both 7 and 11, such as 0 and 77, are fully diagonal.
        if (trial % 11 == 0) xy = yz = 0.0;
        // The trace cancels by construction: s0 = 0.4 and s1 = 0.2 give -0.1, -0.3 and 0.4.
        Sym3 m(-0.5 * (s0 - s1), -0.5 * (s0 + s1), s0, xy, xz, yz);
        const Sym3 orig = m;
        double d[4] = {}, v[4][4] = {};
        int nrot = 0;
        jacobirx(m.a, d, v, nrot);
        sort_eigensystem(d, v);
        ASSERT_GE(std::fabs(d[1]), std::fabs(d[2]));
        ASSERT_GE(std::fabs(d[2]), std::fabs(d[3]));
        EXPECT_NEAR(d[1] + d[2] + d[3], 0.0, 1e-14 * scale);
        for (int i = 1; i <= 3; ++i)
            for (int j = 1; j <= 3; ++j) {
                double r = 0.0, o = 0.0;
                for (int k = 1; k <= 3; ++k) {
                    // r uses rows of v and pairs each column with its eigenvalue, so it catches a
                    // sort that moves one without the other; o, the product of columns, would not.
                    r += v[i][k] * d[k] * v[j][k];
                    o += v[k][i] * v[k][j];
                }
                ASSERT_NEAR(r, orig.a[i][j], 1e-14 * scale) << trial;
                ASSERT_NEAR(o, i == j ? 1.0 : 0.0, 1e-14) << trial;
            }
    }
}

}  // namespace
}  // namespace kavo

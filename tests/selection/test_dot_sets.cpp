// Unit-sphere dot sets: scheme choice, construction order, reordering.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "core/error.h"
#include "selection/dot_surface.h"
#include "support/fatal.h"

namespace kavo {
namespace {

using Dot = std::array<double, 3>;

std::vector<Dot> dots_of(const DotSet& set) {
    std::vector<Dot> d;
    for (int t = 0; t < set.n_dot; ++t)
        d.push_back({set.xpunsp[3 * t], set.xpunsp[3 * t + 1], set.xpunsp[3 * t + 2]});
    return d;
}

// make_unsp into a fresh set; a warning would show in the diagnostics.
struct Built {
    int status = -1, num = 0;
    DotSet set;
    Diagnostics diagnostics;
};
// A positive mode names the scheme and keeps the dots in built order; a negative one uses the same
// scheme and then groups them by cell, with cubus cells along each axis.
Built build(int densit, int mode, int cubus = 4) {
    Built b;
    b.status = make_unsp(densit, mode, b.num, cubus, b.set, b.diagnostics);
    return b;
}

double d2(const Dot& a, const Dot& b) {
    return (a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) +
           (a[2] - b[2]) * (a[2] - b[2]);
}

struct DensityCase {
    int densit, type, level, dots;
};

// Dot counts 10 t^2 + 2 (scheme 10) and 30 t^2 + 2 (scheme 9); densities
// below 3 are raised to 3.
const DensityCase kDensities[] = {
    {-5, 10, 1, 12},  {0, 10, 1, 12},    {2, 10, 1, 12},       {3, 10, 1, 12},   {12, 10, 1, 12},
    {13, 9, 1, 32},   {32, 9, 1, 32},    {33, 10, 2, 42},      {42, 10, 2, 42},  {92, 10, 3, 92},
    {100, 9, 2, 122}, {122, 9, 2, 122},  {162, 10, 4, 162},    {272, 9, 3, 272}, {482, 9, 4, 482},
    {700, 9, 5, 752}, {753, 10, 9, 812}, {1000, 10, 10, 1002},
};

// For these densities the scheme chosen is the one that reaches the density with fewer dots. For
// 33, scheme 9 steps from 32 to 122 and scheme 10 from 12 to 42, so 42 is used; for 700 it is 752
// against 812.
TEST(DotSets, SchemeLevelAndCountPerDensity) {
    for (const auto& c : kDensities) {
        SCOPED_TRACE(c.densit);
        EXPECT_EQ(unsp_type(c.densit), c.type);
        const int per_level = c.type == 10 ? 10 : 30;
        EXPECT_EQ(c.dots, per_level * c.level * c.level + 2);
        const Built b = build(c.densit, -c.type);
        ASSERT_EQ(b.status, 0);
        EXPECT_TRUE(b.diagnostics.entries().empty());
        EXPECT_EQ(b.num, c.dots);
        EXPECT_EQ(b.set.n_dot, c.dots);
        ASSERT_EQ(b.set.xpunsp.size(), static_cast<size_t>(3 * c.dots));
        for (const Dot& u : dots_of(b.set)) EXPECT_NEAR(d2(u, {0, 0, 0}), 1.0, 1e-12);
        // the direct builders agree on the count
        EXPECT_EQ((c.type == 10 ? ico_dot_arc(c.densit) : ico_dot_dod(c.densit)).n_dot, c.dots);
    }
}

TEST(DotSets, IcosahedronVerticesInTableOrder) {
    const double pi = std::acos(-1.0);
    const double c72 = std::cos(0.4 * pi);
    // With c72 = 0.309017, rh is 0.618034 / 0.690983 and rg is 0.309017 / 0.690983. Their squares
    // are 0.8 and 0.2, so each ring vertex has length 1.
    const double rh = std::sqrt(1 - 2 * c72) / (1 - c72), rg = c72 / (1 - c72);
    EXPECT_NEAR(rh, 0.894427, 1e-6);
    EXPECT_NEAR(rg, 0.447214, 1e-6);
    std::vector<Dot> want{{0, 0, 1}};
    // The upper ring starts at 72 degrees and closes with 0, which makes vertex 5 the one with y =
    // 0. The lower ring is turned by 36 degrees against it.
    for (int deg : {72, 144, 216, 288, 0})
        want.push_back({rh * std::cos(deg * pi / 180), rh * std::sin(deg * pi / 180), rg});
    for (int deg : {36, 108, 180, 252, 324})
        want.push_back({rh * std::cos(deg * pi / 180), rh * std::sin(deg * pi / 180), -rg});
    want.push_back({0, 0, -1});

    for (int scheme : {9, 10}) {
        const Built b = build(700, scheme);  // not reordered
        ASSERT_EQ(b.status, 0);
        const auto dots = dots_of(b.set);
        for (int v = 0; v < 12; ++v)
            for (int k = 0; k < 3; ++k) EXPECT_NEAR(dots[v][k], want[v][k], 1e-6) << v << " " << k;
        // exact zeros where the table has them
        EXPECT_EQ(dots[5][1], 0.0);
        // Vertex 8 lies at 180 degrees, where std::sin gives about 1.2e-16, so a computed
        // coordinate would fail this exact comparison.
        EXPECT_EQ(dots[8][1], 0.0);
        EXPECT_NEAR(b.set.rh, rh, 1e-7);
        EXPECT_NEAR(b.set.rg, rg, 1e-7);
    }
}

TEST(DotSets, FaceCentresFollowTheVerticesInFaceOrder) {
    // The positive mode is needed: grouping by cell would move the vertices away from places 0 to
    // 11 and the centres from 12 to 31.
    const Built built = build(700, 9);
    ASSERT_EQ(built.status, 0);
    const auto dots = dots_of(built.set);
    // faces: vertex triples pairwise one edge apart, in lexicographic order
    std::vector<Dot> centres;
    // A squared length, to match d2: neighbouring vertices have a dot product of rg, so it is 2 -
    // 2 * 0.447214 = 1.105573.
    const double edge = 1.105573;
    auto is_edge = [&](int a, int b) { return std::fabs(d2(dots[a], dots[b]) - edge) < 1e-5; };
    for (int i = 0; i < 12; ++i)
        for (int j = i + 1; j < 12; ++j)
            for (int k = j + 1; k < 12; ++k)
                if (is_edge(i, j) && is_edge(i, k) && is_edge(j, k)) {
                    Dot s{dots[i][0] + dots[j][0] + dots[k][0],
                          dots[i][1] + dots[j][1] + dots[k][1],
                          dots[i][2] + dots[j][2] + dots[k][2]};
                    const double len = std::sqrt(d2(s, {0, 0, 0}));
                    centres.push_back({s[0] / len, s[1] / len, s[2] / len});
                }
    ASSERT_EQ(centres.size(), 20u);
    for (int f = 0; f < 20; ++f)
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(dots[12 + f][k], centres[f][k], 1e-12) << f;
}

// At level 1, scheme 10 has the 12 vertices alone and scheme 9 has them with the 20 face centres.
TEST(DotSets, LevelOneAddsNothing) {
    EXPECT_EQ(build(12, 10).num, 12);
    EXPECT_EQ(build(32, 9).num, 32);
}

// divarc turns the first vector towards the second by a fraction of the angle between them: 3 of 3
// ends on the second, 0 of 5 stays on the first, and 1 of 3 from z towards y is 30 degrees. The
// result has length 1 even for inputs of length 2 or sqrt(2).
TEST(DotSets, DivarcEndsAndMiddle) {
    double x, y, z;
    divarc(1, 0, 0, 1, 1, 0, 3, 3, x, y, z);  // second vector's direction
    EXPECT_NEAR(x, std::sqrt(0.5), 1e-12);
    EXPECT_NEAR(y, std::sqrt(0.5), 1e-12);
    EXPECT_NEAR(z, 0.0, 1e-12);
    divarc(2, 0, 0, 1, 1, 0, 0, 5, x, y, z);  // first vector's direction
    EXPECT_NEAR(x, 1.0, 1e-12);
    EXPECT_NEAR(y, 0.0, 1e-12);
    EXPECT_NEAR(z, 0.0, 1e-12);
    // a right angle: the arcsine argument reaches 1 and is clamped to pi/2
    divarc(0, 0, 1, 0, 1, 0, 1, 3, x, y, z);
    EXPECT_NEAR(x, 0.0, 1e-12);
    EXPECT_NEAR(y, 0.5, 1e-12);  // sin 30 degrees
    EXPECT_NEAR(z, std::sqrt(0.75), 1e-12);
}

TEST(DotSets, SafeAsinClampsToHalfPi) {
    EXPECT_DOUBLE_EQ(safe_asin(0.5), std::asin(0.5));
    // Compared exactly, as the constant pi/2 is returned here and for -1.0005 too. Rounding just
    // over 1 thus cannot turn into the NaN of std::asin.
    EXPECT_EQ(safe_asin(1.0), 1.5707963267948966);
    EXPECT_EQ(safe_asin(-1.0005), 1.5707963267948966);
    EXPECT_EQ(safe_asin(7.0), 1.5707963267948966);
}

TEST(DotSets, DivarcRejectsDegenerateArcs) {
    // Parallel vectors leave no axis to turn about, as their cross product is zero. The other two
    // cases have a right angle but one short vector: 0.5 and 0.6 square to 0.25 and 0.36, while
    // squares of 2 and 4 pass above.
    struct Case {
        std::array<double, 6> v;
        int line;  // the line each report names
        const char* message;
    } cases[] = {
        {{1, 0, 0, 2, 0, 0}, 180, "divarc: rotation axis of length 0.000000"},
        {{0.5, 0, 0, 0, 1, 0}, 183, "divarc: vector 1 of sq.length 0.250000"},
        {{1, 0, 0, 0, 0.6, 0}, 185, "divarc: vector 2 of sq.length 0.360000"},
    };
    for (const auto& c : cases) {
        double x, y, z;
        EXPECT_EQ(kavo_test::fatal_text([&] {
                      divarc(c.v[0], c.v[1], c.v[2], c.v[3], c.v[4], c.v[5], 1, 2, x, y, z);
                  }),
                  "\n---> ERROR when executing line " + std::to_string(c.line) +
                      " in file nsc !\n" + c.message + "\n---> Execution stopped !\n\n");
    }
}

TEST(DotSets, UnknownSchemeWarnsAndFails) {
    for (auto [mode, text] : {std::pair{7, "make_unsp: mode +7 not allowed"},
                              std::pair{-3, "make_unsp: mode -3 not allowed"}}) {
        // Start values that show what a failure touches: num keeps its 99, while the set goes from
        // 5 dots to 0.
        int num = 99;
        DotSet set;
        set.n_dot = 5;
        Diagnostics d;
        EXPECT_EQ(make_unsp(700, mode, num, 4, set, d), 1);
        EXPECT_EQ(num, 99);
        EXPECT_EQ(set.n_dot, 0);
        ASSERT_EQ(d.entries().size(), 1u);
        EXPECT_EQ(d.entries()[0].kind, DiagnosticKind::warning);
        // The line the report names.
        EXPECT_EQ(d.text(Stream::err),
                  std::string("\n---> WARNING : line 326 in file nsc\n") + text + " ...!\n\n");
    }
}

TEST(DotSets, ReorderingGroupsDotsByCell) {
    for (int densit : {700, 1000}) {
        SCOPED_TRACE(densit);
        const int type = unsp_type(densit);
        const auto plain = dots_of(build(densit, type).set);
        const auto sorted = dots_of(build(densit, -type).set);

        auto a = plain, b = sorted;
        // Sorting both copies removes the order, so equality means that no dot was lost, doubled
        // or altered.
        std::sort(a.begin(), a.end());
        std::sort(b.begin(), b.end());
        EXPECT_EQ(a, b);  // same dots, bit for bit

        // cell of a dot on the 4x4x4 lattice over [-1, 1]^3, numbered in loop
        // order (ix outermost, iz innermost)
        auto coord = [](double v) {
            // Four cells over a width of 2 are 0.5 wide. A coordinate of 1 gives 4, past the last
            // cell, and is clamped to 3; -0.3 gives floor(1.4) = 1.
            return std::clamp(static_cast<int>(std::floor((v + 1) / 0.5)), 0, 3);
        };
        auto loop_rank = [&](const Dot& u) {
            // For the pole (0, 0, 1) the cells are 2, 2 and 3, so the rank is 32 + 8 + 3 = 43.
            return 16 * coord(u[0]) + 4 * coord(u[1]) + coord(u[2]);
        };
        for (size_t t = 1; t < sorted.size(); ++t)
            EXPECT_LE(loop_rank(sorted[t - 1]), loop_rank(sorted[t])) << t;

        // the first cell's dots keep their built order
        std::vector<Dot> first_plain, first_sorted;
        // Both lists are filtered in their own order, so the comparison below notices a swap
        // within the cell, which the ranks cannot show.
        for (const Dot& u : plain)
            if (loop_rank(u) == loop_rank(sorted[0])) first_plain.push_back(u);
        for (const Dot& u : sorted)
            if (loop_rank(u) == loop_rank(sorted[0])) first_sorted.push_back(u);
        EXPECT_EQ(first_plain, first_sorted);
    }
}

}  // namespace
}  // namespace kavo

// Surface atom filter: radii, the one-eighth threshold, compaction.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/error.h"
#include "selection/dot_surface.h"
#include "selection/surface_filter.h"

namespace kavo {
namespace {

// Atom i gets serial 100 + i, residue 10 + i, residue type 20 + i and chain
// 'A' + i, so that every attribute shows where it went.
void add_atom(Atoms& a, int type, double x, double y, double z) {
    const int i = a.n() + 1;
    a.push(type, 20 + i, 100 + i, 10 + i, x, y, z, static_cast<char>('A' + i));
}

TEST(SurfaceFilter, RadiusIsLargerOnlyForMagnesium) {
    EXPECT_EQ(get_radius(323), 1.8f);
    for (int t : {-4, -1, 0, 1, 196, 203, 243, 252, 253, 316, 322, 324, 328, 400})
        EXPECT_EQ(get_radius(t), 1.4f) << t;
}

TEST(SurfaceFilter, RatioOfExactlyOneHalfRemoves) {
    for (float r : {1.4f, 1.8f}) {
        const double rd = r;
        const double half = 0.5 * (rd * rd * 12.566370616);
        EXPECT_FALSE(is_surface_atom(half, r));
        EXPECT_TRUE(is_surface_atom(std::nextafter(half, 1e9), r));
    }
}

TEST(SurfaceFilter, NinetyFourOf752DotsKeepAnAtomOfRadius1_4) {
    // (1.4f + 1.4)^2 / 1.4f^2 * 94/752 * (4 pi / 12.566370616) = 0.500000008
    const double ai = static_cast<double>(1.4f) + 1.4;
    const double dotarea = 12.566370614359172 / 752;
    EXPECT_TRUE(is_surface_atom(ai * ai * dotarea * 94, 1.4f));
    EXPECT_FALSE(is_surface_atom(ai * ai * dotarea * 93, 1.4f));
}

TEST(SurfaceFilter, KeepsExposedAtomsInOrderWithAllAttributes) {
    Atoms a;
    add_atom(a, 1, 0, 0, 0);  // 1: buried by the six around it
    add_atom(a, 1, 1, 0, 0);  // 2..7: exposed
    add_atom(a, 2, -1, 0, 0);
    add_atom(a, 3, 0, 1, 0);
    add_atom(a, 323, 0, -1, 0);
    add_atom(a, 5, 0, 0, 1);
    add_atom(a, 6, 0, 0, -1);
    add_atom(a, 7, 40, 40, 40);  // 8: isolated
    const Atoms before = a;
    int n = a.n();
    Diagnostics d;
    ASSERT_EQ(routine_calling_NSC(n, a, d), 0);
    EXPECT_TRUE(d.entries().empty());
    ASSERT_EQ(n, 7);
    for (int k = 1; k <= 7; ++k) {
        const int i = k + 1;  // atom 1 removed
        EXPECT_EQ(a.x[k], before.x[i]);
        EXPECT_EQ(a.y[k], before.y[i]);
        EXPECT_EQ(a.z[k], before.z[i]);
        EXPECT_EQ(a.atom[k], before.atom[i]);
        EXPECT_EQ(a.aa[k], before.aa[i]);
        EXPECT_EQ(a.atomno[k], before.atomno[i]);
        EXPECT_EQ(a.res_nr[k], before.res_nr[i]);
        EXPECT_EQ(a.chain[k], before.chain[i]);
    }
}

// A jittered 5 x 5 x 5 block, 3.6 A apart, spans three lattice boxes on every
// axis (box edge twice the largest enlarged radius). Every dot is checked
// against every other atom, on the same 752-dot set.
TEST(SurfaceFilter, BlockOverSeveralLatticeBoxesMatchesBruteForce) {
    Atoms a;
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 5; ++j)
            for (int k = 0; k < 5; ++k) {
                const int m = 25 * i + 5 * j + k;
                add_atom(a, m % 17 == 0 ? 323 : 1, 3.6 * i + 0.4 * std::sin(m * 1.3),
                         3.6 * j + 0.4 * std::sin(m * 2.9), 3.6 * k + 0.4 * std::sin(m * 4.7));
            }
    const int n = a.n();
    std::vector<double> co, radius;
    for (int i = 1; i <= n; ++i) {
        co.insert(co.end(), {a.x[i], a.y[i], a.z[i]});
        radius.push_back(
            (a.atom[i] == 323 ? static_cast<double>(1.8f) : static_cast<double>(1.4f)) + 1.4);
    }
    int num = 0;
    DotSet set;
    Diagnostics d;
    ASSERT_EQ(make_unsp(700, -9, num, 4, set, d), 0);
    ASSERT_EQ(num, 752);
    const std::vector<double> dots = set.xpunsp;

    std::vector<double> want(static_cast<size_t>(n));
    std::vector<int> kept;
    for (int i = 0; i < n; ++i) {
        const double ri = radius[i];
        int free_dots = 0;
        for (int t = 0; t < num; ++t) {
            const double px = co[3 * i] + ri * dots[3 * t];
            const double py = co[3 * i + 1] + ri * dots[3 * t + 1];
            const double pz = co[3 * i + 2] + ri * dots[3 * t + 2];
            bool buried = false;
            for (int j = 0; j < n && !buried; ++j) {
                const double dx = px - co[3 * j], dy = py - co[3 * j + 1], dz = pz - co[3 * j + 2];
                buried = j != i && dx * dx + dy * dy + dz * dz < radius[j] * radius[j];
            }
            free_dots += buried ? 0 : 1;
        }
        want[i] = ri * ri * (4 * 3.14159265358979323846 / num) * free_dots;
        const double r = ri - 1.4;
        if (want[i] / (r * r * 12.566370616) > 0.5) kept.push_back(101 + i);
    }

    double total = 0;
    std::vector<double> area;
    ASSERT_EQ(nsc_dclm(co, radius, n, 700, FLAG_ATOM_AREA, total, area, d), 0);
    for (int i = 0; i < n; ++i) EXPECT_NEAR(area[i], want[i], 1e-9) << i;

    ASSERT_GT(kept.size(), 10u);
    ASSERT_LT(kept.size(), 115u);
    int m = n;
    ASSERT_EQ(routine_calling_NSC(m, a, d), 0);
    std::vector<int> got;
    for (int k = 1; k <= m; ++k) got.push_back(a.atomno[k]);
    EXPECT_EQ(got, kept);
}

TEST(SurfaceFilter, IsolatedAtomIsKept) {
    for (int type : {1, 323}) {
        Atoms a;
        add_atom(a, type, 3, 4, 5);
        int n = 1;
        Diagnostics d;
        ASSERT_EQ(routine_calling_NSC(n, a, d), 0);
        EXPECT_EQ(n, 1);
    }
}

TEST(SurfaceFilter, NoAtomPassingGivesZeroAndSuccess) {
    // twelve atoms at the vertices of a tiny icosahedron: each keeps about
    // the twelfth of its sphere nearest its own vertex, below one eighth.
    // (Two atoms on one spot would hide nothing: a dot on a sphere is free.)
    Atoms a;
    const double phi = (1 + std::sqrt(5.0)) / 2, e = 0.01;
    for (double s1 : {-1.0, 1.0})
        for (double s2 : {-phi, phi}) {
            add_atom(a, 1, 0, e * s1, e * s2);
            add_atom(a, 1, e * s1, e * s2, 0);
            add_atom(a, 1, e * s2, 0, e * s1);
        }
    int n = a.n();
    ASSERT_EQ(n, 12);
    Diagnostics d;
    EXPECT_EQ(routine_calling_NSC(n, a, d), 0);
    EXPECT_EQ(n, 0);
}

TEST(SurfaceFilter, NoAtomsReportsFailure) {
    Atoms a;
    int n = 0;
    Diagnostics d;
    EXPECT_EQ(routine_calling_NSC(n, a, d), 1);
    // The warning first, then the filter's own message.
    ASSERT_EQ(d.entries().size(), 2u);
    EXPECT_EQ(
        d.entries()[0].text,
        "\n---> WARNING : line 414 in file nsc\nnsc_dclm: no surface atoms selected ...!\n\n");
    EXPECT_EQ(d.entries()[1].stream, Stream::out);
    EXPECT_EQ(d.entries()[1].text, "error occured\n");
    EXPECT_EQ(n, 0);
}

}  // namespace
}  // namespace kavo

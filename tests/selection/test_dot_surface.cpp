// Dot-surface calculation: closed-form areas and lattice independence.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "core/parallel.h"
#include "selection/dot_surface.h"

namespace kavo {
namespace {

constexpr double kPi = 3.14159265358979323846;

struct Spheres {
    std::vector<double> co, radius;
    void add(double x, double y, double z, double r) {
        co.insert(co.end(), {x, y, z});
        radius.push_back(r);
    }
    int n() const { return static_cast<int>(radius.size()); }
};

std::vector<double> areas(const Spheres& s, double* total = nullptr) {
    double t = -1.0;
    std::vector<double> a;
    Diagnostics d;
    EXPECT_EQ(nsc_dclm(s.co, s.radius, s.n(), 700, FLAG_ATOM_AREA, t, a, d), 0);
    EXPECT_TRUE(d.entries().empty());
    EXPECT_EQ(a.size(), static_cast<size_t>(s.n()));
    if (total) *total = t;
    return a;
}

TEST(DotSurface, SingleSphereIsFullyAccessible) {
    for (double r : {1.0, 2.8, 3.2}) {
        Spheres s;
        s.add(1.5, -2.0, 7.25, r);
        double total = 0;
        const auto a = areas(s, &total);
        EXPECT_NEAR(a[0], 4 * kPi * r * r, 1e-9);
        EXPECT_EQ(total, a[0]);
    }
}

TEST(DotSurface, SphereInsideLargerOneHasNoArea) {
    Spheres s;
    s.add(0, 0, 0, 3.0);
    s.add(0.5, 0.25, 0, 1.0);
    const auto a = areas(s);
    EXPECT_NEAR(a[0], 4 * kPi * 9.0, 1e-9);  // the inner one buries nothing
    EXPECT_EQ(a[1], 0.0);
}

// Spheres on one centre: a larger one buries all dots of the smaller ones,
// equal or smaller ones bury none.
TEST(DotSurface, CoincidentSpheres) {
    Spheres s;
    for (int k = 0; k < 3000; ++k) s.add(4.0, -1.0, 2.5, 2.8);
    s.add(4.0, -1.0, 2.5, 3.2);
    s.add(4.0, -1.0, 2.5, 2.0);
    const auto a = areas(s);
    for (int k = 0; k < 3000; ++k) ASSERT_EQ(a[static_cast<size_t>(k)], 0.0) << k;
    EXPECT_NEAR(a[3000], 4 * kPi * 3.2 * 3.2, 1e-9);
    EXPECT_EQ(a[3001], 0.0);

    Spheres equal;
    for (int k = 0; k < 3000; ++k) equal.add(0.0, 0.0, 0.0, 2.8);
    const auto e = areas(equal);
    for (double v : e) ASSERT_NEAR(v, 4 * kPi * 2.8 * 2.8, 1e-9);
}

TEST(DotSurface, TwoEqualSpheresOneRadiusApartKeep561Of752Dots) {
    for (double r : {1.0, 2.8}) {
        Spheres s;
        s.add(0, 0, 0, r);
        s.add(r, 0, 0, r);
        const auto a = areas(s);
        const double want = 561.0 / 752.0 * 4 * kPi * r * r;
        EXPECT_NEAR(a[0], want, 1e-9);
        EXPECT_NEAR(a[1], want, 1e-9);
    }
}

TEST(DotSurface, TouchingSpheresKeepTheirWholeArea) {
    // The pole dot of each sphere lies exactly on the other: touching is not burying.
    Spheres s;
    s.add(0, 0, 0, 1.0);
    s.add(0, 0, 2.0, 1.0);
    const auto a = areas(s);
    EXPECT_NEAR(a[0], 4 * kPi, 1e-9);
    EXPECT_NEAR(a[1], 4 * kPi, 1e-9);
}

TEST(DotSurface, TotalIsTheSumOfTheSphereAreas) {
    Spheres s;
    // a small irregular cluster of mixed radii
    for (int i = 0; i < 40; ++i)
        s.add(std::fmod(i * 3.7, 11.0), std::fmod(i * 2.3, 7.0), std::fmod(i * 5.1, 9.0),
              2.8 + 0.4 * (i % 2));
    double total = 0;
    const auto a = areas(s, &total);
    EXPECT_NEAR(total, std::accumulate(a.begin(), a.end(), 0.0), 1e-9);
    EXPECT_GT(total, 0.0);
}

TEST(DotSurface, AreasAlongALineDoNotDependOnTheLattice) {
    const double r = 2.0, step = 3.0;
    Spheres one, two, three;
    one.add(0, 0, 0, r);
    two.add(0, 0, 0, r);
    two.add(step, 0, 0, r);
    three.add(-step, 0, 0, r);
    three.add(0, 0, 0, r);
    three.add(step, 0, 0, r);
    const double end_area = areas(two)[0];
    const double middle_area = areas(three)[1];
    EXPECT_LT(middle_area, end_area);
    EXPECT_LT(end_area, areas(one)[0]);

    // 60 spheres over 177 Angstrom: many boxes along x, one across
    Spheres line;
    for (int i = 0; i < 60; ++i) line.add(i * step, 0, 0, r);
    const auto a = areas(line);
    EXPECT_EQ(a.front(), end_area);
    EXPECT_EQ(a.back(), end_area);
    for (int i = 1; i < 59; ++i) EXPECT_EQ(a[i], middle_area) << i;

    // the same line inside a lattice shifted and widened on every axis by far spheres
    Spheres widened = line;
    widened.add(-500.0, 800.0, -300.0, r);
    widened.add(1000.0, -700.0, 400.0, r);
    const auto w = areas(widened);
    for (int i = 0; i < 60; ++i) EXPECT_EQ(w[i], a[i]) << i;
    EXPECT_NEAR(w[60], 4 * kPi * r * r, 1e-9);
}

TEST(DotSurface, HugeExtentKeepsClusterAreas) {
    // two copies of a cluster 16 km apart on every axis: the lattice has
    // billions of boxes, nearly all empty; differences stay exact
    Spheres cluster, both;
    for (int i = 0; i < 12; ++i) cluster.add((i % 3) * 2.0, (i / 3 % 2) * 2.5, (i / 6) * 1.5, 2.8);
    for (double shift : {-8192.0, 8192.0})
        for (int i = 0; i < cluster.n(); ++i)
            both.add(cluster.co[3 * i] + shift, cluster.co[3 * i + 1] + shift,
                     cluster.co[3 * i + 2] + shift, cluster.radius[i]);
    const auto alone = areas(cluster);
    const auto far = areas(both);
    for (int i = 0; i < cluster.n(); ++i) {
        EXPECT_EQ(far[i], alone[i]) << i;
        EXPECT_EQ(far[i + cluster.n()], alone[i]) << i;
    }
}

// Spheres spread over many lattice boxes, on several threads: the same
// per-sphere areas and the same total, bit for bit, as on one thread.
TEST(DotSurface, ThreadsGiveTheOneThreadAreas) {
    Spheres s;
    std::mt19937 gen(11);
    std::uniform_real_distribution<double> u(-20.0, 20.0), r(1.5, 3.2);
    for (int i = 0; i < 1500; ++i) s.add(u(gen), u(gen), 0.5 * u(gen), r(gen));
    double one_total = 0.0;
    std::vector<double> one;
    Diagnostics d;
    ASSERT_EQ(nsc_dclm(s.co, s.radius, s.n(), 700, FLAG_ATOM_AREA, one_total, one, d), 0);
    for (int threads : {2, 3, 16}) {
        ThreadPool pool(threads);
        double total = 0.0;
        std::vector<double> a;
        ASSERT_EQ(nsc_dclm(s.co, s.radius, s.n(), 700, FLAG_ATOM_AREA, total, a, d, &pool), 0);
        EXPECT_EQ(std::memcmp(&total, &one_total, sizeof total), 0) << threads << " threads";
        EXPECT_EQ(a, one) << threads << " threads";
    }
}

// The early verdicts against the whole areas: for every fraction of the bare
// sphere, exposed exactly when nsc_dclm's area exceeds that fraction, on one
// thread and on several; the verdict that always or never holds included.
TEST(DotSurface, ExposedVerdictsAreThoseOfTheWholeAreas) {
    Spheres s;
    std::mt19937 gen(5);
    std::uniform_real_distribution<double> u(-15.0, 15.0), r(1.5, 3.2);
    for (int i = 0; i < 900; ++i) s.add(u(gen), u(gen), u(gen), r(gen));
    const std::vector<double> a = areas(s);
    ThreadPool pool(3);
    int exposed_count = 0;
    for (double fraction : {-1.0, 0.0, 0.1, 0.5, 0.9, 1.0, 2.0}) {
        const auto verdict = [&](std::size_t i, double area) {
            return area > fraction * 4.0 * kPi * s.radius[i] * s.radius[i];
        };
        for (ThreadPool* p : {static_cast<ThreadPool*>(nullptr), &pool}) {
            std::vector<char> exposed;
            Diagnostics d;
            ASSERT_EQ(nsc_exposed(s.co, s.radius, s.n(), 700, verdict, exposed, d, p), 0);
            ASSERT_EQ(exposed.size(), a.size());
            for (std::size_t i = 0; i < a.size(); ++i) {
                EXPECT_EQ(exposed[i] != 0, verdict(i, a[i])) << fraction << " sphere " << i;
                exposed_count += exposed[i];
            }
        }
    }
    EXPECT_GT(exposed_count, 0);
}

TEST(DotSurface, NonFiniteCoordinatesDoNotBreakTheLattice) {
    Spheres s;
    s.add(0, 0, 0, 2.8);
    s.add(NAN, 1, 1, 2.8);
    s.add(INFINITY, 0, 0, 2.8);
    s.add(1, -INFINITY, 0, 2.8);
    double total = 0;
    std::vector<double> a;
    Diagnostics d;
    EXPECT_EQ(nsc_dclm(s.co, s.radius, s.n(), 700, FLAG_ATOM_AREA, total, a, d), 0);
    EXPECT_EQ(a.size(), 4u);
}

TEST(DotSurface, NoSpheresWarnsAndLeavesOutputsAlone) {
    std::vector<double> co, radius, a{7.0};
    double total = 42.0;
    Diagnostics d;
    EXPECT_EQ(nsc_dclm(co, radius, 0, 700, FLAG_ATOM_AREA, total, a, d), 1);
    ASSERT_EQ(d.entries().size(), 1u);
    EXPECT_EQ(d.entries()[0].kind, DiagnosticKind::warning);
    // The line the report names.
    EXPECT_EQ(
        d.text(Stream::err),
        "\n---> WARNING : line 414 in file nsc\nnsc_dclm: no surface atoms selected ...!\n\n");
    EXPECT_EQ(total, 42.0);
    EXPECT_EQ(a, std::vector<double>{7.0});
}

TEST(DotSurface, PerSphereAreasOnlyOnRequest) {
    Spheres s;
    s.add(0, 0, 0, 2.0);
    std::vector<double> a{7.0};
    double total = 0;
    Diagnostics d;
    EXPECT_EQ(nsc_dclm(s.co, s.radius, 1, 700, 0, total, a, d), 0);
    EXPECT_NEAR(total, 16 * kPi, 1e-9);
    EXPECT_EQ(a, std::vector<double>{7.0});
}

}  // namespace
}  // namespace kavo

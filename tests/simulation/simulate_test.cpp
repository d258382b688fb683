#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>

#include "core/error.h"
#include "pipeline.h"
#include "simulation/simulate_stages.h"
#include "support/fatal.h"

namespace kavo {
namespace {

using test::medium;
using test::Molecule;
using test::prepare;
using test::Prepared;
using test::run;

using kavo_test::fatal_text;

const std::string too_dense =
    "run-time error...\nMedium too dense for this molecule: no free positions ...\n"
    "...now exiting to system...\n";

Molecule seven_atoms() {
    Molecule m;
    const double a[7][3] = {{1.0, 2.0, 3.0},  {4.5, 1.0, 2.0}, {-3.0, 0.5, 1.0}, {2.0, -4.0, 0.0},
                            {0.0, 1.0, -5.5}, {6.0, 3.0, 2.5}, {-1.5, -2.0, 4.0}};
    for (const auto& p : a) m.add(p[0], p[1], p[2]);
    return m;
}

Settings radius3(Settings s) {
    s.atom_radius = 3.0;
    return s;
}

// Independent computation: tests/oracle/simulation_oracle.py (the same molecule,
// defaults with ATOM_RADIUS 3.0, 9/18/18 orientations, spacing 0.5).
TEST(SimulateAlignment, MatchesIndependentComputation) {
    struct Case {
        Settings s;
        Saupe expected;
    } cases[] = {
        {radius3(medium(1)),
         {0.00015985200120673096, 0.00019297046695394685, 0.00016039039001805992,
          0.00010009566687999086, -4.653823140961423e-05}},
        {radius3(medium(1, 1.0)),
         {0.00011841518886951687, 0.00014258962061925324, 0.0001185833847837883,
          7.475904715988378e-05, -3.387698956614886e-05}},
        {radius3(medium(2)),
         {0.00016862059445285299, 0.00021054762129673693, 0.00017994097291276377,
          0.00010317393023527258, -5.877881997702406e-05}},
    };
    for (const Case& c : cases) {
        const Prepared p = prepare(c.s, seven_atoms());
        const Saupe fast = run(p), ref = run(p, true);
        for (size_t e = 0; e < 5; ++e) {
            EXPECT_EQ(fast[e], c.expected[e]) << c.s.liquid_type << " " << e;
            EXPECT_EQ(fast[e], ref[e]) << e;
        }
    }
}

// The fast kernels against the straightforward loops, bit for bit. With a
// gap, copies of the first `far` atoms stand that far off along x: the rod
// passes between the molecule and the small far group, whose runs of blocked
// positions start inside the list with free positions before them.
TEST(SimulateAlignment, FastKernelsMatchTheReferenceExactly) {
    struct Case {
        Settings s;
        unsigned seed;
        int atoms;
        double a, b, c;
        int far = 0;
        double gap = 0.0;
    } cases[] = {
        {medium(1), 1, 300, 25.0, 12.0, 10.0},
        {medium(1, 1.0), 2, 250, 30.0, 9.0, 9.0},
        {medium(2), 3, 300, 22.0, 14.0, 11.0},
        {radius3(medium(1)), 4, 120, 15.0, 15.0, 15.0},
        {radius3(medium(2)), 5, 150, 40.0, 6.0, 6.0},
        {radius3(medium(1, 1.0)), 6, 80, 12.0, 8.0, 5.0},
        {medium(2), 7, 150, 12.0, 10.0, 8.0, 20, 150.0},
        {medium(1, 1.0), 8, 150, 12.0, 10.0, 8.0, 20, 150.0},
        // Longer than the rod is wide: atoms whose centre lies beyond the
        // first position, so the rod kernel's screen hands over to every run.
        {medium(2), 9, 200, 75.0, 8.0, 8.0},
        {radius3(medium(2)), 10, 400, 18.0, 16.0, 14.0, 40, 90.0},
    };
    for (const Case& c : cases) {
        Settings s = c.s;
        s.dig_theta = 6;
        s.dig_phi = 12;
        s.dig_psi = 10;
        s.grid_spacing = 0.7;
        Molecule mol = test::random_molecule(c.seed, c.atoms, c.a, c.b, c.c);
        for (int i = 1; i <= c.far; ++i) mol.add(mol.x[i] + c.gap, mol.y[i], mol.z[i]);
        const Prepared p = prepare(s, mol);
        const Saupe fast = run(p), ref = run(p, true);
        for (size_t e = 0; e < 5; ++e) EXPECT_EQ(fast[e], ref[e]) << c.seed << " " << e;
        EXPECT_NE(fast[0], 0.0);
    }
}

// The order vector of one kernel set, or the text it ends the run with.
struct Outcome {
    Saupe saupe{};
    std::string error;
};

template <class F>
Outcome outcome(F&& simulate) {
    Outcome o;
    try {
        o.saupe = simulate();
    } catch (const Fatal& e) {
        o.error = e.text();
    }
    return o;
}

// Many small random cases: radii, spacings, shapes (long rods of atoms whose
// blocked runs start inside the list) and media.
TEST(SimulateAlignment, FastKernelsMatchTheReferenceOnRandomSettings) {
    std::mt19937 gen(77);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    for (int k = 0; k < 36; ++k) {
        Settings s = k % 3 == 0 ? medium(1) : k % 3 == 1 ? medium(1, 1.0) : medium(2);
        s.atom_radius = 1.0 + 3.0 * u(gen);
        s.grid_spacing = 0.2 + 1.5 * u(gen);
        s.dig_theta = 4;
        s.dig_phi = 8;
        s.dig_psi = 5;
        const double a = k % 4 == 0 ? 90.0 : 8.0 + 20.0 * u(gen);
        const Prepared p =
            prepare(s, test::random_molecule(100u + static_cast<unsigned>(k), 20 + k * 3, a,
                                             4.0 + 10.0 * u(gen), 4.0 + 10.0 * u(gen)));
        // Each kernel set on its own: both give a result, or both refuse alike.
        const Outcome fast = outcome([&] { return run(p); });
        const Outcome ref = outcome([&] { return run(p, true); });
        EXPECT_EQ(fast.error, ref.error) << k;
        if (!fast.error.empty()) {
            EXPECT_EQ(fast.error, too_dense) << k;
        }
        for (size_t e = 0; e < 5; ++e) EXPECT_EQ(fast.saupe[e], ref.saupe[e]) << k << " " << e;
    }
}

// A rod of atoms lying in the plane of the obstacle positions: the runs of
// blocked positions of the far atoms start inside the list, and some atoms
// pass the rod at a tangent.
TEST(SimulateAlignment, FastKernelsMatchTheReferenceForALongMolecule) {
    Molecule rod;
    for (int k = -30; k <= 30; ++k) rod.add(2.0 * k, 0.37 * (k % 5), 0.21 * (k % 3));
    for (const Settings& base : {medium(2), medium(1, 1.0)}) {
        Prepared p = prepare(base, rod);
        p.orient = Orientations{};
        for (int a = 0; a < 48; ++a) {
            p.orient.eulerangle.push_back({0.0, 0.0, 7.5 * a, 0.0});
            p.orient.eulerangle.push_back({0.0, 20.0, 7.5 * a, 30.0});
        }
        setup_lists(p.orient);
        check_Saupe_uniformity(p.orient, p.saupe_dev);
        const Saupe fast = run(p), ref = run(p, true);
        for (size_t e = 0; e < 5; ++e) EXPECT_EQ(fast[e], ref[e]) << base.liquid_type << " " << e;
        EXPECT_NE(fast[0], 0.0);
    }
}

TEST(SimulateAlignment, SingleAtomGivesTheZeroVector) {
    for (const Settings& s : {medium(1), medium(2)}) {
        Molecule m;
        m.add(5.0, -3.0, 2.0);
        const Prepared p = prepare(s, m);
        EXPECT_EQ(run(p), Saupe{});
        EXPECT_EQ(run(p, true), Saupe{});
    }
    // With the rim no cylinder position is free: the combination has no divisor.
    Molecule m;
    m.add(5.0, -3.0, 2.0);
    const Prepared p = prepare(medium(1, 1.0), m);
    EXPECT_EQ(fatal_text([&] { run(p); }), too_dense);
}

TEST(SimulateAlignment, PositionWhereEverythingFitsContributesExactlyZero) {
    for (const Settings& s : {medium(1), medium(2)}) {
        Prepared p = prepare(s, test::random_molecule(9, 40, 10.0, 8.0, 6.0));
        // One position far beyond the molecule.
        for (Grid* g : {&p.model.model_grid, &p.model.model_grid_ph}) {
            if (g->empty()) continue;
            g->assign(1, {0.0, 500.0, 0.0, 0.0});
        }
        p.model.no_of_grid_points = p.model.no_of_grid_ph_pts = 0;
        p.no_free_orient = 10;
        p.no_ph_free_orient = 10;
        EXPECT_EQ(run(p), Saupe{});
    }
}

TEST(SimulateAlignment, RefusesMediaWithoutFreePositions) {
    Prepared p = prepare(medium(1), seven_atoms());
    p.no_free_orient = -1000;  // a bicelle stack denser than the molecule
    EXPECT_EQ(fatal_text([&] { run(p); }), too_dense);
    Prepared q = prepare(medium(2), seven_atoms());
    q.no_ph_free_orient = 0;
    EXPECT_EQ(fatal_text([&] { run(q); }), too_dense);
    q.no_ph_free_orient = 1;
    EXPECT_NO_THROW(run(q));
}

// Stage sums for one unturned orientation (all angles 0: the identity).
struct OneOrientation {
    Orientations o;
    Molecule mol;
    OneOrientation() {
        o.eulerangle.push_back({0.0, 0.0, 0.0, 0.0});
        setup_lists(o);
    }
    StageInput input() const { return {mol.n(), mol.x.data(), mol.y.data(), mol.z.data(), &o}; }
};

TEST(SimulationStages, TouchingTheBilayerCollides) {
    OneOrientation t;
    t.mol.add(-2.5, 1.0, 7.0);
    t.mol.add(4.0, -1.0, 0.0);
    // Thresholds around the smallest turned x, -2.5.
    const std::vector<float> pot_dist = {-2.0f, -2.5f, std::nextafter(-2.5f, -3.0f), -7.0f};
    for (bool reference : {false, true}) {
        PositionSums sums;
        sums.clear(3);
        if (reference)
            bilayer_stage_reference(t.input(), pot_dist, 3, sums);
        else
            bilayer_stage(t.input(), pot_dist, 3, sums);
        EXPECT_EQ(sums.total, (std::vector<int>{0, 0, 1, 1})) << reference;
        EXPECT_EQ(sums.saupe_dis[3][0], 1.0);
    }
}

TEST(SimulationStages, TouchingTheRodCollides) {
    // radius2 = 5; the axis at x = -g: an atom at (-1, 3) touches at g = 5
    // (3-4-5 triangle), one at (-3, 5) touches the rod only at g = 3, and
    // one at (-4, 6) never reaches it.
    OneOrientation t;
    t.mol.add(-1.0, 3.0, 0.5);
    t.mol.add(-3.0, 5.0, 2.0);
    t.mol.add(-4.0, 6.0, 2.0);
    Grid grid;
    for (int j = 0; j <= 8; ++j) grid.push_back({0.0, 1.0 + j, 0.0, 0.0});
    for (bool reference : {false, true}) {
        const auto totals = [&](const OneOrientation& o) {
            PositionSums sums;
            sums.clear(8);
            if (reference)
                cylinder_stage_reference(o.input(), grid, 8, 5.0, sums);
            else
                cylinder_stage(o.input(), grid, 8, 5.0, sums);
            return sums.total;
        };
        const std::vector<int> expected[] = {
            {0, 0, 0, 0, 0, 1, 1, 1, 1},  // all three: as the first alone
            {0, 0, 0, 0, 0, 1, 1, 1, 1},  // the first: blocked for g <= 5
            {1, 1, 0, 1, 1, 1, 1, 1, 1},  // the second: tangent at g = 3
        };
        for (int skip : {0, 1, 2}) {  // also each atom alone
            OneOrientation u;
            for (int m = 1; m <= 3; ++m)
                if (skip == 0 || m == skip) u.mol.add(t.mol.x[m], t.mol.y[m], t.mol.z[m]);
            EXPECT_EQ(totals(u), expected[skip]) << reference << " " << skip;
        }
        // A run that starts between two positions: an atom at (-6.5, 3)
        // blocks 2.5 <= g <= 10.5, so g = 3 is the first blocked, not g = 2.
        OneOrientation v;
        v.mol.add(-6.5, 3.0, 1.0);
        EXPECT_EQ(totals(v), (std::vector<int>{1, 1, 0, 0, 0, 0, 0, 0, 0})) << reference;
    }
}

// Lattice molecules turned by right angles: the turned coordinates land
// exactly on the obstacle thresholds, so every touching case of both tests
// occurs and the fast kernels must decide each tie as the plain loops do.
TEST(SimulateAlignment, FastKernelsMatchTheReferenceOnExactTies) {
    Molecule star;
    for (int x = -3; x <= 3; ++x)
        for (int y = -3; y <= 3; ++y)
            for (int z = -3; z <= 3; ++z) {
                const int l1 = std::abs(x) + std::abs(y) + std::abs(z);
                if (l1 >= 1 && l1 <= 3 && (x + 2 * y + 3 * z) % 2 == 0) star.add(x, y, z);
            }
    int compared = 0;
    for (const Settings& base : {medium(1), medium(1, 1.0), medium(2)})
        for (double radius : {1.0, 1.5, 2.0})
            for (double spacing : {0.25, 0.5, 1.0})
                for (int digits : {1, 3}) {
                    Settings s = base;
                    s.atom_radius = radius;
                    s.grid_spacing = spacing;
                    s.dig_theta = digits;
                    s.dig_phi = 4;
                    s.dig_psi = 8;
                    const Prepared p = prepare(s, star);
                    const Outcome fast = outcome([&] { return run(p); });
                    const Outcome ref = outcome([&] { return run(p, true); });
                    EXPECT_EQ(fast.error, ref.error);
                    for (size_t e = 0; e < 5; ++e)
                        EXPECT_EQ(fast.saupe[e], ref.saupe[e])
                            << base.liquid_type << " " << radius << " " << spacing << " " << digits
                            << " " << e;
                    compared += fast.error.empty();
                }
    EXPECT_GT(compared, 30);
}

}  // namespace
}  // namespace kavo

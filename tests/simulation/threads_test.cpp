// The fast kernels on several threads give the one-thread sums bit for bit:
// over several orientation blocks, in every medium, and on the path for
// coordinates that are not numbers.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <vector>

#include "core/parallel.h"
#include "pipeline.h"
#include "simulation/orientation_blocks.h"
#include "simulation/simulate.h"
#include "simulation/simulate_stages.h"

namespace kavo {
namespace {

using test::medium;
using test::Molecule;
using test::prepare;
using test::Prepared;

bool same_bits(const Saupe& a, const Saupe& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

Saupe run_on(const Prepared& p, ThreadPool* pool) {
    Saupe w{};
    simulate_alignment3(p.settings, p.atoms.n(), p.no_free_orient, p.no_ph_free_orient, p.atoms.x,
                        p.atoms.y, p.atoms.z, p.model, p.orient, p.saupe_dev, w, pool);
    return w;
}

TEST(SimulateThreads, EveryThreadCountGivesTheOneThreadResult) {
    const Molecule mol = test::random_molecule(77, 300, 24.0, 14.0, 11.0);
    for (const Settings& base : {medium(1), medium(1, 1.0), medium(2)}) {
        Settings s = base;
        s.dig_theta = 32;
        s.dig_phi = 64;
        s.dig_psi = 64;
        Prepared p = prepare(s, mol);
        // More than one block, the last one partial.
        ASSERT_GT(p.orient.n(), orientation_block);
        ASSERT_NE(p.orient.n() % orientation_block, 0);
        const Saupe one = run_on(p, nullptr);
        ASSERT_NE(one, Saupe{});
        for (int threads : {1, 2, 3, 16}) {
            ThreadPool pool(threads);
            EXPECT_TRUE(same_bits(run_on(p, &pool), one))
                << "medium " << s.liquid_type << " rim " << s.bic_phage << ", " << threads
                << " threads";
        }
        // The order-matrix lists from several threads are the same lists.
        Orientations lists = p.orient;
        ThreadPool pool(5);
        setup_lists(lists, &pool);
        EXPECT_EQ(lists.szz_orient, p.orient.szz_orient);
        EXPECT_EQ(lists.sxx_yy_orient, p.orient.sxx_yy_orient);
        EXPECT_EQ(lists.syz_orient, p.orient.syz_orient);
    }
}

// Coordinates that are not numbers take the kernel's atom-by-atom path:
// NaN never collides, +infinity collides only with a threshold of +infinity.
TEST(SimulateThreads, CoordinatesThatAreNoNumbersAsInTheReferenceLoop) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    Orientations o;
    grid_orientation_sampling(3, 4, 8, o);
    setup_lists(o);
    const std::vector<float> pot_dist = {static_cast<float>(inf), 2.0f, -1.0f,
                                         std::numeric_limits<float>::quiet_NaN()};
    const std::vector<std::vector<std::array<double, 3>>> molecules = {
        {{nan, 1.0, 2.0}, {nan, nan, nan}},
        {{inf, 0.0, 0.0}, {nan, 0.0, 1.0}},
        {{1.0, 2.0, 3.0}, {-inf, 0.0, 0.0}},
        {{1.0, 2.0, 3.0}, {-2.0, 0.5, 1.5}},
    };
    for (size_t c = 0; c < molecules.size(); ++c) {
        Molecule mol;
        for (const auto& a : molecules[c]) mol.add(a[0], a[1], a[2]);
        const StageInput in{mol.n(), mol.x.data(), mol.y.data(), mol.z.data(), &o};
        PositionSums want;
        run_stage(*bilayer_kernel_reference(in, pot_dist, 3), o, want);
        for (int threads : {1, 3}) {
            ThreadPool pool(threads);
            PositionSums got;
            run_stage(*bilayer_kernel(in, pot_dist, 3), o, got, &pool);
            EXPECT_EQ(got.total, want.total) << "molecule " << c << ", " << threads << " threads";
            EXPECT_EQ(got.saupe_dis, want.saupe_dis) << "molecule " << c;
        }
    }
}

// A run at the default sampling (1872 orientations for ubiquitin) gives
// every one of 16 threads work; chunks stay whole words of the bit rows.
TEST(SimulateThreads, DefaultSamplingGivesEveryThreadWork) {
    for (const int threads : {2, 4, 8, 15, 16}) {
        const int chunk = orientation_chunk_for(1872, threads);
        EXPECT_EQ(chunk % 64, 0) << threads;
        EXPECT_GE((1872 + chunk - 1) / chunk, threads) << threads;
    }
    EXPECT_EQ(orientation_chunk_for(65536, 16), orientation_chunk);
    EXPECT_EQ(orientation_chunk_for(10, 16), 64);
}

}  // namespace
}  // namespace kavo

/*
 * Checks that a molecule is moved to its centre and that the largest and smallest atom distances
 * come out right. The steps run in a fixed order: the distances are taken from the origin, so they
 * mean something only after the shift, which changes the molecule in place.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "pipeline.h"
#include "simulation/frame.h"

namespace kavo {
namespace {

using test::Molecule;

struct Frame {
    double centre[4] = {};
    // No distance can be -1, so an output left unwritten shows up in the checks.
    double count = 0.0, max_d = -1.0, min_d = -1.0;
};

Frame frame_of(Molecule& m) {
    Frame f;
    f.count = calculate_center_mass(m.n(), m.x, m.y, m.z, f.centre);
    shift_coordinate_system(f.centre, m.n(), m.x, m.y, m.z);
    calculate_extreme_length(m.n(), m.x, m.y, m.z, f.max_d, f.min_d);
    return f;
}

TEST(MoleculeFrame, CentresAndMeasuresExtremes) {
    Molecule m;
    m.add(11.0, 20.0, -5.0);
    m.add(9.0, 20.0, -5.0);
    m.add(10.0, 23.0, -5.0);
    m.add(10.0, 17.0, -5.0);
    const Frame f = frame_of(m);
    EXPECT_EQ(f.count, 4.0);
    EXPECT_EQ(f.centre[1], 10.0);
    EXPECT_EQ(f.centre[2], 20.0);
    EXPECT_EQ(f.centre[3], -5.0);
    EXPECT_EQ(m.x[1], 1.0);
    EXPECT_EQ(m.y[3], 3.0);
    EXPECT_EQ(m.z[4], 0.0);
    EXPECT_EQ(f.max_d, 3.0);
    EXPECT_EQ(f.min_d, 1.0);
}

TEST(MoleculeFrame, OneAtomSitsAtTheOrigin) {
    Molecule m;
    m.add(3.5, -2.0, 8.25);
    const Frame f = frame_of(m);
    EXPECT_EQ(f.centre[1], 3.5);
    EXPECT_EQ(f.centre[2], -2.0);
    EXPECT_EQ(f.centre[3], 8.25);
    EXPECT_EQ(f.max_d, 0.0);
    EXPECT_EQ(f.min_d, 0.0);
}

TEST(MoleculeFrame, MinimumStartsAt100000SquareAngstrom) {
    // Two atoms 400 A either side of their centre: both beyond sqrt(100000).
    Molecule m;
    m.add(400.0, 0.0, 0.0);
    m.add(-400.0, 0.0, 0.0);
    const Frame f = frame_of(m);
    EXPECT_EQ(f.max_d, 400.0);
    // 400 squared is 160000, above the starting 100000, so neither atom lowers the minimum.
    EXPECT_EQ(f.min_d, std::sqrt(100000.0));
    EXPECT_NEAR(f.min_d, 316.2278, 1e-4);

    Molecule empty;
    double max_d = -1.0, min_d = -1.0;
    // With no atoms the starting values come back: 0 and the root of 100000.
    calculate_extreme_length(0, empty.x, empty.y, empty.z, max_d, min_d);
    EXPECT_EQ(max_d, 0.0);
    EXPECT_EQ(min_d, std::sqrt(100000.0));
}

}  // namespace
}  // namespace kavo

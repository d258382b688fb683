#include "selection/flexible_ends.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "input/name_tables.h"

namespace kavo {
namespace {

// One CA per residue, chain `chain`, residues first..first+n-1, on a line.
void add_chain(Atoms& a, char chain, int first, int n) {
    for (int k = 0; k < n; ++k)
        a.push(atom_type_CA, 1, 0, first + k, 3.8 * k, chain == 'B' ? 50.0 : 0.0, 0.0, chain);
}

ResidueMeasure measure(FlexibilityMeasure kind, const Atoms& a, std::vector<double> values) {
    ResidueMeasure m;
    m.kind = kind;
    m.residues = residues_of(a);
    m.values = std::move(values);
    return m;
}

TEST(FlexibleEnds, RunsFromTheChainEndsInward) {
    Atoms a;
    add_chain(a, 'A', 1, 10);
    add_chain(a, 'B', 1, 6);
    // Spread in A: 1-2 and 10 floppy, 5 floppy inside (not an end); in B: 6.
    const std::vector<double> spread{3,   2,   0.5, 0.2, 4,   0.1, 0.3, 0.2,
                                     0.9, 1.5, 0.1, 0.2, 0.3, 0.1, 0.2, 1.2};
    const ResidueMeasure m = measure(FlexibilityMeasure::ensemble_spread, a, spread);
    const FlexibleEnds e = find_flexible_ends(a, &m);
    EXPECT_EQ(residue_list(e.residues), "A:1-2,A:10,B:6");
    EXPECT_EQ(e.threshold, flexible_spread);

    // Confidence: below 70 is flexible.
    const std::vector<double> plddt{40, 69.9, 70, 90, 90, 90, 90, 90,
                                    90, 90,   90, 90, 90, 90, 90, 10};
    const ResidueMeasure c = measure(FlexibilityMeasure::confidence, a, plddt);
    EXPECT_EQ(residue_list(find_flexible_ends(a, &c).residues), "A:1-2,B:6");
}

TEST(FlexibleEnds, AChainWithoutACoreKeepsItsResidues) {
    Atoms a;
    add_chain(a, 'A', 1, 8);
    // Ends of 3 and 2 take 5 of 8 residues: more than half, nothing is left out.
    const ResidueMeasure m =
        measure(FlexibilityMeasure::ensemble_spread, a, {5, 5, 5, 0.1, 0.1, 0.1, 5, 5});
    EXPECT_TRUE(find_flexible_ends(a, &m).residues.empty());
    // Every residue floppy: the same.
    const ResidueMeasure all =
        measure(FlexibilityMeasure::ensemble_spread, a, std::vector<double>(8, 5.0));
    EXPECT_TRUE(find_flexible_ends(a, &all).residues.empty());
}

TEST(FlexibleEnds, ResiduesWithoutCalphaStopARun) {
    Atoms a;
    add_chain(a, 'A', 1, 10);
    a.atom[2] = atom_type_N;  // residue 2 has no CA: its value is missing
    ResidueMeasure m = measure(FlexibilityMeasure::ensemble_spread, a,
                               {5, 5, 5, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1});
    m.residues.erase(m.residues.begin() + 1);
    m.values.erase(m.values.begin() + 1);
    EXPECT_EQ(residue_list(find_flexible_ends(a, &m).residues), "A:1");
}

// Burial: a compact block of 5 x 5 x 5 residues, numbered so that the
// block's first and last residues are its most central ones, and a straight
// tail well away from it, whose residues see only their neighbours on the line.
Atoms block_with_tail(int tail) {
    std::vector<std::array<double, 3>> points;
    for (int i = -2; i <= 2; ++i)
        for (int j = -2; j <= 2; ++j)
            for (int k = -2; k <= 2; ++k) points.push_back({3.8 * i, 3.8 * j, 3.8 * k});
    std::stable_sort(points.begin(), points.end(), [](const auto& p, const auto& q) {
        return p[0] * p[0] + p[1] * p[1] + p[2] * p[2] < q[0] * q[0] + q[1] * q[1] + q[2] * q[2];
    });
    std::vector<std::array<double, 3>> order;
    for (size_t k = 0; k < points.size(); k += 2) order.push_back(points[k]);
    for (size_t k = points.size() - (points.size() % 2 ? 2 : 1); k < points.size(); k -= 2)
        order.push_back(points[k]);
    Atoms a;
    int number = 0;
    for (const auto& p : order) a.push(atom_type_CA, 1, 0, ++number, p[0], p[1], p[2], 'A');
    for (int t = 1; t <= tail; ++t)
        a.push(atom_type_CA, 1, 0, ++number, 40.0 + 3.8 * t, 0.0, 0.0, 'A');
    return a;
}

TEST(FlexibleEnds, BurialNeedsARunOfSix) {
    // The block's 125 residues all have more neighbours than the tail's; the
    // median is one of the block's. Five in a row are not enough, six are.
    const FlexibleEnds five = find_flexible_ends(block_with_tail(5), nullptr);
    EXPECT_EQ(five.kind, FlexibilityMeasure::burial);
    EXPECT_TRUE(five.residues.empty());
    const FlexibleEnds six = find_flexible_ends(block_with_tail(6), nullptr);
    EXPECT_EQ(residue_list(six.residues), "A:126-131");
    const std::string text = flexible_ends_text(six);
    EXPECT_EQ(
        text.rfind("residues A:126-131 at the chain ends look flexible (fewer CA atoms within "
                   "10 A than the median residue (",
                   0),
        0u)
        << text;
    EXPECT_NE(text.find("), 6 or more in a row)"), std::string::npos) << text;
    // Burial counts by hand: the tail's last residue has only its two
    // neighbours on the line within 10 A (3.8 and 7.6 A); the block's centre
    // has the lattice points at 3.8, 5.4, 6.6, 7.6, 8.5 and 9.3 A within
    // 10 A (6, 12, 8, 6, 24 and 24 of them).
    const ResidueMeasure b = calpha_burial(block_with_tail(6));
    EXPECT_EQ(b.values.back(), 2.0);
    EXPECT_EQ(b.values.front(), 80.0);
}

TEST(FlexibleEnds, SpreadOfTheModelsAfterSuperpositionOnTheCore) {
    // Ten models of a rigid core of 8 residues, each turned and moved as a
    // whole, with residue 9 wagging 3 A from model to model.
    std::vector<Atoms> models;
    for (int m = 0; m < 10; ++m) {
        const double t = 0.3 * m, c = std::cos(t), s = std::sin(t);
        Atoms a;
        for (int r = 1; r <= 9; ++r) {
            double x = 3.8 * r, y = r % 2 ? 1.0 : -1.0, z = 0.5 * r;
            if (r == 9) y += (m % 2 ? 3.0 : -3.0);
            a.push(atom_type_CA, 1, 0, r, c * x - s * y + m, s * x + c * y - 2.0 * m, z + 7.0, 'A');
        }
        models.push_back(a);
    }
    const ResidueMeasure spread = ensemble_spread(models);
    ASSERT_EQ(spread.values.size(), 9u);
    EXPECT_EQ(spread.models, 10);
    // The wag of +-3 A about the mean: spread 3 A; the core does not move.
    EXPECT_NEAR(spread.values[8], 3.0, 0.05);
    for (int r = 0; r < 8; ++r) EXPECT_LT(spread.values[static_cast<size_t>(r)], 0.05) << r;
    EXPECT_EQ(residue_list(find_flexible_ends(models.front(), &spread).residues), "A:9");
    // One model has no spread.
    EXPECT_TRUE(ensemble_spread({models.front()}).residues.empty());
}

}  // namespace
}  // namespace kavo

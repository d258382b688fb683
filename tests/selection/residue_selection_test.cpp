/*
 * Parses range lists as the options write them, then applies such ranges to small made-up atom
 * sets and compares the residues kept and left out as text. The helper residues() builds the
 * atoms, choose_residues splits their residues by a list to use and a list to leave out, and
 * residue_list prints each part. A range with chain 0 applies to every chain.
 */
#include "selection/residue_selection.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace kavo {
namespace {

using Ranges = std::vector<ResidueRange>;

// A hyphen is a sign at the start of a number and a separator after one, so "-3--1" reads as -3 to
// -1. One bad piece, such as the empty one in "1,,2", fails the whole list.
TEST(ResidueSelection, RangesAsTheOptionsWriteThem) {
    const struct {
        const char* text;
        Ranges ranges;
    } good[] = {
        {"11-104", {{0, 11, 104}}},
        {"5", {{0, 5, 5}}},
        {"A:11-104,B:5-90", {{'A', 11, 104}, {'B', 5, 90}}},
        {"-3--1", {{0, -3, -1}}},
        {"-5-10,1:7", {{0, -5, 10}, {'1', 7, 7}}},
        {"3-3", {{0, 3, 3}}},
    };
    for (const auto& c : good) {
        const auto parsed = parse_residue_ranges(c.text);
        ASSERT_TRUE(parsed) << c.text;
        EXPECT_EQ(*parsed, c.ranges) << c.text;
    }
    for (const char* bad : {"", "a", "5-", "-", "10-5", "AB:1-5", ":5", "A:", "1,,2", "+5", "1-2-3",
                            "A:1-5,", " 5", "5 ", "1-+2", "A:B:1"})
        EXPECT_FALSE(parse_residue_ranges(bad)) << bad;
}

// Two atoms per residue, so that a count of atoms cannot pass for a count of residues.
Atoms residues(std::initializer_list<std::pair<char, int>> list) {
    Atoms a;
    for (const auto& [chain, number] : list)
        for (int k = 0; k < 2; ++k) a.push(1, 1, 0, number, 0.0, 0.0, 0.0, chain);
    return a;
}

TEST(ResidueSelection, ChoiceListsAndAtoms) {
    // Chain A 1-5 and 8-9 (a gap), chain B 1-3.
    const Atoms a = residues({{'A', 1},
                              {'A', 2},
                              {'A', 3},
                              {'A', 4},
                              {'A', 5},
                              {'A', 8},
                              {'A', 9},
                              {'B', 1},
                              {'B', 2},
                              {'B', 3}});
    EXPECT_EQ(residue_list(residues_of(a)), "A:1-5,A:8-9,B:1-3");

    const ModelResidues any_chain = choose_residues(a, {{0, 2, 8}}, {});
    EXPECT_EQ(residue_list(any_chain.used), "A:2-5,A:8,B:2-3");
    EXPECT_EQ(residue_list(any_chain.left_out), "A:1,A:9,B:1");

    // Leaving out wins over choosing: A:1-4 loses residue 2 although the first list names it.
    const ModelResidues chains = choose_residues(a, {{'A', 1, 4}, {'B', 3, 3}}, {{0, 2, 2}});
    EXPECT_EQ(residue_list(chains.used), "A:1,A:3-4,B:3");
    EXPECT_EQ(model_residues_note(chains),
              "residues of the model: A:1,A:3-4,B:3 (4 of 10; left out: A:2,A:5,A:8-9,B:1-2); "
              "the couplings of every residue are compared");

    // Leaving out only: the rest is kept.
    const ModelResidues rest = choose_residues(a, {}, {{'B', 1, 3}});
    EXPECT_EQ(residue_list(rest.used), "A:1-5,A:8-9");
    // Seven residues of two atoms each make 14 atoms, which are numbered from 1 to n().
    const Atoms model = atoms_of_residues(a, rest.used);
    EXPECT_EQ(model.n(), 14);
    for (int i = 1; i <= model.n(); ++i) EXPECT_EQ(model.chain[i], 'A');

    // Without chain identifiers, the lists have none either.
    const Atoms plain = residues({{' ', 7}, {' ', 8}, {' ', 10}});
    // There is no residue 9, so 8 and 10 are not joined into a range. A range for chain A does not
    // match the blank chain.
    EXPECT_EQ(residue_list(choose_residues(plain, {{0, 8, 10}}, {}).used), "8,10");
    EXPECT_TRUE(choose_residues(plain, {{'A', 1, 100}}, {}).used.empty());
}

}  // namespace
}  // namespace kavo

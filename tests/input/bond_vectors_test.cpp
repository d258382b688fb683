/*
 * Tests how reading_vectors gives each coupling record a bond vector from the atoms of a
 * structure. PDB text goes through a scratch file into an Atoms, residue and type pairs are pushed
 * as records, and the lookup runs over both. Slots are then checked from 1 in push order, along
 * with the whole error text. A record that finds its atoms holds the first minus the second;
 * otherwise it holds zeros, a cleared flag and causes a warning.
 */
#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cstdio>
#include <string>

#include "input/bond_vectors.h"
#include "input/input_test_util.h"
#include "input/pdb_reader.h"

namespace kavo {
namespace {

// The scratch file has to stay in scope until the read is done; the atoms are returned by value
// and outlive it.
Atoms atoms_from(const std::string& pdb) {
    testing_input::ScratchFile file(pdb, "molecule.pdb");
    Atoms atoms;
    Diagnostics d;
    reading_PDBfile(file.path(), atoms, d);
    return atoms;
}

struct VectorRun {
    Couplings c;
    std::string err;
};

VectorRun vectors(const Atoms& atoms, std::initializer_list<std::array<int, 2>> records) {
    VectorRun r;
    for (const auto& rec : records) r.c.push(rec[0], 1.0, rec[1]);
    Diagnostics d;
    reading_vectors(r.c, atoms, d);
    r.err = d.text(Stream::err);
    // Non-fatal, since gtest's fatal assertions cannot be used in a function that returns a value.
    EXPECT_EQ(d.text(Stream::out), "");
    return r;
}

// Exact equality works because the fixture coordinates are small whole numbers and halves, whose
// differences a double holds without rounding.
void expect_vector(const Couplings& c, int k, double x, double y, double z) {
    EXPECT_EQ(c.has_vector[k], 1) << k;
    EXPECT_EQ(c.coor_x[k], x) << k;
    EXPECT_EQ(c.coor_y[k], y) << k;
    EXPECT_EQ(c.coor_z[k], z) << k;
}

void expect_none(const Couplings& c, int k) {
    EXPECT_EQ(c.has_vector[k], 0) << k;
    EXPECT_EQ(c.coor_x[k], 0.0) << k;
    EXPECT_EQ(c.coor_y[k], 0.0) << k;
    EXPECT_EQ(c.coor_z[k], 0.0) << k;
}

// The trailing newline lets a test add these strings up to the full error text, in record order.
std::string warning(int residue, int type) {
    return "No bond vector for residue " + std::to_string(residue) + " (coupling type " +
           std::to_string(type) + "): left out of the comparison and the fit\n";
}

TEST(ReadingVectors, AmideNHWithHOrHN) {
    for (const char* proton : {"H", "HN"}) {
        const Atoms atoms =
            atoms_from(std::string("ATOM 1 N ALA 5 1 0 0\nATOM 2 ") + proton + " ALA 5 0 0 0\n");
        // N at (1, 0, 0) less the proton at the origin also fixes the sign: the reverse would give
        // -1.
        const VectorRun r = vectors(atoms, {{5, 0}});
        expect_vector(r.c, 1, 1.0, 0.0, 0.0);
        EXPECT_EQ(r.err, "");
    }
}

// Residues 9 and 10 of a backbone, with a decoy C of residue 10 after its N.
const char* backbone =
    "ATOM 1 N GLY 9 0.5 0.5 0.5\n"
    "ATOM 2 CA GLY 9 1 1 1\n"
    "ATOM 3 C GLY 9 2 3 5\n"
    "ATOM 4 O GLY 9 9 9 9\n"
    "ATOM 5 N ALA 10 3 3 3\n"
    "ATOM 6 H ALA 10 4 2 3\n"
    "ATOM 7 CA ALA 10 6 6 6\n"
    "ATOM 8 HA ALA 10 6 7 8\n"
    "ATOM 9 C ALA 10 8 6 5\n";

TEST(ReadingVectors, EveryTypeWithItsAtoms) {
    const Atoms atoms = atoms_from(backbone);
    // Record order does not matter; two types of one residue differ.
    const VectorRun r = vectors(atoms, {{10, 4}, {10, 3}, {10, 2}, {10, 1}, {10, 0}});
    // Types 3 and 4 take C from the residue before the recorded one. The decoy C at (8, 6, 5)
    // would give (4, 4, 2) here instead of (-2, 1, 2).
    expect_vector(r.c, 1, 2.0 - 4.0, 3.0 - 2.0, 5.0 - 3.0);  // C(9) - H(10)
    expect_vector(r.c, 2, 2.0 - 3.0, 3.0 - 3.0, 5.0 - 3.0);  // C(9) - N(10)
    expect_vector(r.c, 3, 6.0 - 8.0, 6.0 - 6.0, 6.0 - 5.0);  // CA(10) - C(10)
    expect_vector(r.c, 4, 0.0, -1.0, -2.0);                  // CA(10) - HA(10)
    expect_vector(r.c, 5, 3.0 - 4.0, 3.0 - 2.0, 0.0);        // N(10) - H(10)
    EXPECT_EQ(r.err, "");
}

TEST(ReadingVectors, RecordsWithoutAVector) {
    const Atoms atoms = atoms_from(
        "ATOM 1 N MET 1 0 0 0\nATOM 2 H1 MET 1 1 0 0\nATOM 3 C MET 1 5 5 5\n"
        "ATOM 4 N ALA 2 1 1 1\nATOM 5 H ALA 2 1 1 2\n"
        "ATOM 6 H ALA 3 2 2 2\nATOM 7 N ALA 3 2 2 3\n"
        "ATOM 8 N ALA 4 7 7 7\nATOM 9 H ALA 4 7 7 7\n"
        "ATOM 10 N ALA 6 3 3 3\nATOM 11 N ALA 6 4 4 4\nATOM 12 H ALA 6 4 4 5\n"
        "ATOM 13 H ALA 6 0 0 0\n");
    // In slot 7 the N at (4, 4, 4) and the H at (4, 4, 5) give (0, 0, -1). INT_MIN with type 3
    // asks for the C of the preceding residue, whose number does not fit in an int.
    const VectorRun r = vectors(atoms, {
                                           {1, 0},   // no H or HN in the first residue
                                           {2, 0},   // found
                                           {3, 0},   // N stands after H
                                           {4, 0},   // coinciding atoms
                                           {99, 0},  // residue not in the structure
                                           {2, 5},   // no pair for type 5
                                           {6, 0},   // the later N, the first H decide
                                           {INT_MIN, 3},
                                           {2, 3},  // C(1) - N(2)
                                       });
    expect_none(r.c, 1);
    expect_vector(r.c, 2, 0.0, 0.0, -1.0);
    expect_none(r.c, 3);
    expect_none(r.c, 4);
    expect_none(r.c, 5);
    expect_none(r.c, 6);
    expect_vector(r.c, 7, 0.0, 0.0, -1.0);
    expect_none(r.c, 8);
    expect_vector(r.c, 9, 4.0, 4.0, 4.0);
    EXPECT_EQ(r.err, warning(1, 0) + warning(3, 0) + warning(4, 0) + warning(99, 0) +
                         warning(2, 5) + warning(INT_MIN, 3));
}

TEST(ReadingVectors, NoCouplings) {
    const Atoms atoms = atoms_from(backbone);
    const VectorRun r = vectors(atoms, {});
    EXPECT_EQ(r.c.n(), 0);
    EXPECT_EQ(r.err, "");
}

}  // namespace
}  // namespace kavo

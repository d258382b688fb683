// The charged-medium run against the independent Python computation of
// tests/oracle/electrostatic_oracle.py (U of a few pairs and the weighted
// order vector of a 24-residue peptide).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "core/diagnostics.h"
#include "core/records.h"
#include "core/settings.h"
#include "input/parameter_file.h"
#include "input/pdb_reader.h"
#include "run/run.h"
#include "run/settings_rules.h"
#include "selection/select_atoms.h"
#include "simulation/electrostatic_simulation.h"
#include "simulation/electrostatics.h"

namespace kavo {
namespace {

// Checks the charged-medium calculation stage by stage: net charge and group count, energies of
// single pairs, then the order vector of a whole simulation. Each suite parameter is the base name
// of a settings file and a file of expected numbers. Charges are derived while the atom list is
// still as read, since selection works on that same list, and are moved into the prepared model's
// frame before energies and simulation use them.
const std::string oracle = std::string(KAVO_SOURCE_DIR) + "/tests/oracle/";

struct Expected {
    double net = 0.0;
    int groups = 0, added = 0;
    struct Pair {
        int i, j;
        double u;
    };
    std::vector<Pair> pairs;
    Saupe saupe{};
};

// Goes word by word and steps over words it does not know. A file that cannot be opened gives no
// pairs and zeros elsewhere.
Expected read_expected(const std::string& path) {
    std::ifstream f(path);
    Expected e;
    std::string word;
    while (f >> word) {
        // Fixed order: net charge, label, groups, label, added positions. The labels are read into
        // word and not checked.
        if (word == "net") f >> e.net >> word >> e.groups >> word >> e.added;
        if (word == "U") {
            Expected::Pair p{};
            f >> p.i >> p.j >> p.u;
            e.pairs.push_back(p);
        }
        if (word == "saupe_weight")
            for (double& v : e.saupe) f >> v;
    }
    return e;
}

class ElectrostaticOracle : public ::testing::TestWithParam<const char*> {};

TEST_P(ElectrostaticOracle, AgreesWithTheReferenceComputation) {
    const std::string name = GetParam();
    const Expected want = read_expected(oracle + "out/" + name + ".txt");
    // Without pairs the energy loop below would run zero times and pass.
    ASSERT_FALSE(want.pairs.empty());

    Diagnostics diagnostics;
    Settings given;
    std::FILE* params = std::fopen((oracle + "out/" + name + ".params").c_str(), "r");
    ASSERT_NE(params, nullptr);
    read_parameter_file(params, given, diagnostics);
    std::fclose(params);
    const EffectiveSettings s = effective_settings(given);
    Atoms atoms;
    reading_PDBfile(oracle + "data/2LWA.chainA.kavo-pdb", atoms, diagnostics);
    // Charges from every atom as read, then the steric model as a run prepares it.
    ProteinCharges charges = protein_charges(atoms, s.ph);
    select_atoms(atoms, s, SelectionLists{}, diagnostics);
    const SimulationSetup p = prepare_simulation(s, atoms);
    // The charges still carry the coordinates of the structure file, so the centre of the model's
    // frame is subtracted.
    for (auto& c : charges.charges) {
        c.x -= p.frame.centre[0];
        c.y -= p.frame.centre[1];
        c.z -= p.frame.centre[2];
    }

    EXPECT_NEAR(charges.net, want.net, 1e-12);
    EXPECT_EQ(charges.groups, want.groups);
    // The program interpolates a table of the potential (1e-6 of the contact value).
    for (const auto& pair : want.pairs)
        EXPECT_NEAR(
            pair_energy(s, p.model, p.no_free_orient, p.orient, charges.charges, pair.i, pair.j),
            pair.u, 1e-5 * (1.0 + std::fabs(pair.u)))
            << pair.i << " " << pair.j;
    Saupe w{};
    ElectrostaticSummary sum;
    simulate_alignment_electrostatic(s, p.atoms.n(), p.no_free_orient, p.no_ph_free_orient,
                                     p.atoms.x, p.atoms.y, p.atoms.z, p.model, p.orient,
                                     p.saupe_dev, charges.charges, w, &sum);
    EXPECT_EQ(sum.added_positions, want.added);
    // The largest expected component sets one tolerance for all five: with 2e-3 it is 2e-8, so a
    // component near zero is not held to a fraction of its own tiny size.
    double size = 0.0;
    for (double v : want.saupe) size = std::max(size, std::fabs(v));
    for (size_t e = 0; e < 5; ++e) EXPECT_NEAR(w[e], want.saupe[e], 1e-5 * size) << e;
}

INSTANTIATE_TEST_SUITE_P(Media, ElectrostaticOracle,
                         ::testing::Values("electro_phage", "electro_bicelle", "electro_rim"));

}  // namespace
}  // namespace kavo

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
#include "driver/parameter_file.h"
#include "input/pdb_reader.h"
#include "selection/select_atoms.h"
#include "simulation/electrostatic_simulation.h"
#include "simulation/electrostatics.h"
#include "simulation/frame.h"
#include "simulation/medium.h"
#include "simulation/orientations.h"
#include "simulation/scaling.h"

namespace kavo {
namespace {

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

Expected read_expected(const std::string& path) {
    std::ifstream f(path);
    Expected e;
    std::string word;
    while (f >> word) {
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
    ASSERT_FALSE(want.pairs.empty());

    Diagnostics diagnostics;
    Settings s;
    std::FILE* params = std::fopen((oracle + "out/" + name + ".params").c_str(), "r");
    ASSERT_NE(params, nullptr);
    read_auto(params, s, stdin, diagnostics);
    std::fclose(params);
    check_settings(s);
    refine_bicelle(s);
    Atoms atoms;
    reading_PDBfile(oracle + "data/2LWA.chainA.kavo-pdb", atoms, diagnostics);
    ProteinCharges charges = protein_charges(atoms, s.ph);
    const int n = select_atoms(atoms, s, SelectionLists{}, diagnostics);
    double centre[4] = {};
    calculate_center_mass(n, atoms.x, atoms.y, atoms.z, centre);
    shift_coordinate_system(centre, n, atoms.x, atoms.y, atoms.z);
    for (auto& c : charges.charges) {
        c.x -= centre[1];
        c.y -= centre[2];
        c.z -= centre[3];
    }
    double max_r = 0.0, min_r = 0.0;
    calculate_extreme_length(n, atoms.x, atoms.y, atoms.z, max_r, min_r);
    MediumModel model;
    setup_model(s, min_r + s.atom_radius, max_r + s.atom_radius, model);
    Orientations orient;
    grid_orientation_sampling(s.dig_theta, s.dig_phi, s.dig_psi, orient);
    int no_add = 0, no_add_ph = 0;
    calculate_scaling(s, model.max_abstand, no_add, no_add_ph);
    setup_lists(orient);
    Saupe dev{};
    check_Saupe_uniformity(orient, dev);

    EXPECT_NEAR(charges.net, want.net, 1e-12);
    EXPECT_EQ(charges.groups, want.groups);
    // The program interpolates a table of the potential (1e-6 of the contact value).
    for (const auto& p : want.pairs)
        EXPECT_NEAR(pair_energy(s, model, no_add, orient, charges.charges, p.i, p.j), p.u,
                    1e-5 * (1.0 + std::fabs(p.u)))
            << p.i << " " << p.j;
    Saupe w{};
    ElectrostaticSummary sum;
    simulate_alignment_electrostatic(s, n, no_add, no_add_ph, atoms.x, atoms.y, atoms.z, model,
                                     orient, dev, charges.charges, w, &sum);
    EXPECT_EQ(sum.added_positions, want.added);
    double size = 0.0;
    for (double v : want.saupe) size = std::max(size, std::fabs(v));
    for (size_t e = 0; e < 5; ++e) EXPECT_NEAR(w[e], want.saupe[e], 1e-5 * size) << e;
}

INSTANTIATE_TEST_SUITE_P(Media, ElectrostaticOracle,
                         ::testing::Values("electro_phage", "electro_bicelle", "electro_rim"));

} // namespace
} // namespace kavo

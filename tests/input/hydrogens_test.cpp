#include "input/hydrogens.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <utility>

#include "input/name_tables.h"
#include "input/structure_reader.h"

namespace kavo {
namespace {

struct P {
    double x, y, z;
};

P pos(const Atoms& a, int i) { return {a.x[i], a.y[i], a.z[i]}; }
P minus(P a, P b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
double dot(P a, P b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
double norm(P a) { return std::sqrt(dot(a, a)); }
double angle_deg(P a, P b) {
    return std::acos(std::clamp(dot(a, b) / (norm(a) * norm(b)), -1.0, 1.0)) * 180.0 / M_PI;
}

int index_of(const Atoms& a, int type, int residue) {
    for (int i = 1; i <= a.n(); ++i)
        if (a.atom[i] == type && a.res_nr[i] == residue) return i;
    return 0;
}

// Ideal backbone of two residues by hand: residue 1 ends in C at (-1.33, 0, 0)
// bonded to N(2) at the origin; CA(2) at 1.46 A on a line 121.9 degrees from
// the C-N bond, in the xy plane; C(2) at 1.52 A from CA, the N-CA-C angle
// tetrahedral, in the xy plane too.
Atoms dipeptide(const char* second, bool with_cb, double cb_side = 1.0) {
    const int aa1 = find_aa_index("ALA"), aa2 = find_aa_index(second);
    const double t = (180.0 - 121.9) * M_PI / 180.0;
    const P n{0, 0, 0}, ca{1.46 * std::cos(t), 1.46 * std::sin(t), 0};
    // C(2): the N->CA direction turned by 180 - 109.47 degrees in the plane.
    const double u = t - (180.0 - 109.4712) * M_PI / 180.0;
    const P c{ca.x + 1.52 * std::cos(u), ca.y + 1.52 * std::sin(u), 0};
    Atoms a;
    a.push(atom_type_CA, aa1, 1, 1, -2.0, 1.2, 0.0, 'A');
    a.push(atom_type_C, aa1, 2, 1, -1.33, 0.0, 0.0, 'A');
    a.push(atom_type_N, aa2, 7, 2, n.x, n.y, n.z, 'A');
    a.push(atom_type_CA, aa2, 8, 2, ca.x, ca.y, ca.z, 'A');
    a.push(atom_type_C, aa2, 9, 2, c.x, c.y, c.z, 'A');
    if (with_cb) a.push(atom_type_CB, aa2, 10, 2, ca.x, ca.y, ca.z + 1.53 * cb_side, 'A');
    return a;
}

TEST(Hydrogens, AmideHOnTheOuterBisectorAndAlphaHTetrahedral) {
    HydrogensBuilt built;
    const Atoms in = dipeptide("ALA", true);
    const Atoms out = with_backbone_hydrogens(in, built);
    EXPECT_EQ(built.amide, 1);  // residue 1 has no residue before it
    EXPECT_EQ(built.alpha, 1);  // residue 1 has no N
    ASSERT_EQ(out.n(), in.n() + 2);
    // The atoms read keep their places; the new ones follow residue 2's atoms.
    for (int i = 1; i <= in.n(); ++i) EXPECT_EQ(out.atomno[i], in.atomno[i]);
    EXPECT_EQ(out.atom[in.n() + 1], atom_type_H);
    EXPECT_EQ(out.atom[in.n() + 2], atom_type_HA);
    EXPECT_EQ(out.atomno[in.n() + 1], 11);
    EXPECT_EQ(out.atomno[in.n() + 2], 12);
    EXPECT_EQ(out.res_nr[in.n() + 1], 2);
    EXPECT_EQ(out.chain[in.n() + 2], 'A');

    const P n = pos(out, 3), c0 = pos(out, 2), ca = pos(out, 4), c = pos(out, 5);
    const P h = minus(pos(out, in.n() + 1), n);
    EXPECT_NEAR(norm(h), 1.02, 1e-12);
    EXPECT_NEAR(h.z, 0.0, 1e-12);  // in the C-N-CA plane
    EXPECT_NEAR(angle_deg(h, minus(c0, n)), angle_deg(h, minus(ca, n)), 1e-9);
    // Outer bisector: the two angles and the C-N-CA angle add up to 360.
    EXPECT_NEAR(2 * angle_deg(h, minus(c0, n)) + angle_deg(minus(c0, n), minus(ca, n)), 360.0,
                1e-9);

    const P ha = minus(pos(out, in.n() + 2), ca);
    EXPECT_NEAR(norm(ha), 1.09, 1e-12);
    // N-CA-C is tetrahedral here, so HA makes the tetrahedral angle with both.
    EXPECT_NEAR(angle_deg(ha, minus(n, ca)), 109.4712, 1e-3);
    EXPECT_NEAR(angle_deg(ha, minus(c, ca)), 109.4712, 1e-3);
    // Away from CB (at +z), as in an L-amino acid.
    EXPECT_LT(ha.z, 0.0);
}

TEST(Hydrogens, ChiralityFollowsCBAndDefaultsToL) {
    HydrogensBuilt built;
    const double z_l = with_backbone_hydrogens(dipeptide("ALA", false), built).z.back();
    const double z_d = with_backbone_hydrogens(dipeptide("ALA", true, -1.0), built).z.back();
    EXPECT_LT(z_l, 0.0);  // no CB: the L side
    EXPECT_GT(z_d, 0.0);  // CB below the plane: HA above it
}

TEST(Hydrogens, WhatIsNotBuilt) {
    struct Case {
        const char* name;
        Atoms atoms;
        int amide, alpha;
    };
    Atoms proline = dipeptide("PRO", true);
    Atoms glycine = dipeptide("GLY", false);
    Atoms has_both = dipeptide("ALA", true);
    has_both.push(atom_type_H, has_both.aa[3], 20, 2, 0.5, -0.9, 0.0, 'A');
    has_both.push(atom_type_HA, has_both.aa[3], 21, 2, 0.5, 1.9, -0.9, 'A');
    Atoms broken = dipeptide("ALA", true);
    broken.x[2] = -3.0;  // C(1)-N(2) 3 A apart: a chain break
    Atoms other_chain = dipeptide("ALA", true);
    for (int i = 3; i <= other_chain.n(); ++i) other_chain.chain[i] = 'B';
    const Case cases[] = {
        {"proline", proline, 0, 1},         {"glycine", glycine, 1, 0},
        {"present", has_both, 0, 0},        {"chain break", broken, 0, 1},
        {"other chain", other_chain, 0, 1},
    };
    for (const Case& c : cases) {
        HydrogensBuilt built;
        const Atoms out = with_backbone_hydrogens(c.atoms, built);
        EXPECT_EQ(built.amide, c.amide) << c.name;
        EXPECT_EQ(built.alpha, c.alpha) << c.name;
        EXPECT_EQ(out.n(), c.atoms.n() + c.amide + c.alpha) << c.name;
    }
}

// The NMR structures' own hydrogens, taken away and built again: the N-H and
// CA-HA directions agree within a few degrees (refined structures place them
// close to the ideal geometry, not exactly on it).
TEST(Hydrogens, RebuiltNmrHydrogensPointWhereTheDepositedOnesDo) {
    const double mean_tolerance = 3.0, max_tolerance = 8.0;  // degrees
    for (const char* file : {"2MJB.model1.atoms.pdb.gz", "1D3Z.model1.atoms.pdb.gz"}) {
        Atoms read;
        StructureSummary summary;
        Diagnostics d;
        read_structure(std::string(KAVO_SOURCE_DIR) + "/tests/data/structures/" + file, {}, read,
                       summary, d);
        Atoms heavy;
        for (int i = 1; i <= read.n(); ++i)
            if (read.atom[i] <= max_heavy_atom_type)
                heavy.push(read.atom[i], read.aa[i], read.atomno[i], read.res_nr[i], read.x[i],
                           read.y[i], read.z[i], read.chain[i]);
        HydrogensBuilt built;
        const Atoms rebuilt = with_backbone_hydrogens(heavy, built);
        // Ubiquitin, 76 residues: no amide H on Met1 and the three prolines,
        // no HA on the six glycines.
        EXPECT_EQ(built.amide, 72) << file;
        EXPECT_EQ(built.alpha, 70) << file;
        for (const auto& [h_type, base_type] :
             {std::pair{atom_type_H, atom_type_N}, std::pair{atom_type_HA, atom_type_CA}}) {
            double sum = 0.0, worst = 0.0;
            int n = 0;
            for (int i = 1; i <= rebuilt.n(); ++i) {
                if (rebuilt.atom[i] != h_type) continue;
                const int residue = rebuilt.res_nr[i];
                const int original = index_of(read, h_type, residue);
                ASSERT_NE(original, 0) << file << " residue " << residue;
                const P base = pos(read, index_of(read, base_type, residue));
                const double a =
                    angle_deg(minus(pos(rebuilt, i), base), minus(pos(read, original), base));
                sum += a;
                worst = std::max(worst, a);
                ++n;
            }
            EXPECT_LE(sum / n, mean_tolerance) << file << " type " << h_type;
            EXPECT_LE(worst, max_tolerance) << file << " type " << h_type;
        }
    }
}

}  // namespace
}  // namespace kavo

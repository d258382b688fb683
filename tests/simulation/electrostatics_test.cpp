#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/error.h"
#include "input/name_tables.h"
#include "simulation/electrostatic_simulation.h"
#include "simulation/electrostatics.h"
#include "simulation/pipeline.h"
#include "simulation/simulate_stages.h"

namespace kavo {
namespace {

TEST(Electrostatics, WaterAndScreeningLengths) {
    // Hand values: 87.740 - 0.40008*25 + 9.398e-4*625 - 1.410e-6*15625.
    EXPECT_NEAR(water_permittivity(298.15), 78.3033, 1e-4);
    // Textbook: lB = 7.1 A in water at 25 degC; Debye length 0.304 nm / sqrt(I).
    EXPECT_NEAR(bjerrum_length(298.15), 7.16, 0.01);
    EXPECT_NEAR(debye_length(0.1, 298.15), 9.62, 0.02);
    EXPECT_NEAR(debye_length(0.4, 298.15), debye_length(0.1, 298.15) / 2.0, 1e-12);
    // python: e^2 / (4 pi eps0 epsr kB T) with epsr of the fit above is
    // 7.1575401 A at 298.15 K; one charge per Bjerrum length is -10 / 7.1575401 e/nm.
    EXPECT_NEAR(bjerrum_length(298.15), 7.1575401, 1e-7);
    EXPECT_NEAR(condensed_rod_charge(298.15), -1.3971280, 1e-7);
}

TEST(Electrostatics, MediumChargeDefaults) {
    EffectiveSettings s;
    EXPECT_EQ(medium_charge(s), 0.0);  // bicelles: neutral
    s.liquid_type = 2;
    EXPECT_EQ(medium_charge(s), calibrated_phage_charge);
    s.medium_charge = -2.5;
    EXPECT_EQ(medium_charge(s), -2.5);
}

struct AtomSpec {
    const char* name;
    const char* residue;
    int number;
    double x;
};

Atoms atoms_of(std::initializer_list<AtomSpec> rows, char chain = ' ') {
    Atoms a;
    int serial = 0;
    for (const auto& s : rows)
        a.push(find_atom_type_index(s.name), find_aa_index(s.residue), ++serial, s.number, s.x, 0.0,
               0.0, chain);
    return a;
}

TEST(Electrostatics, HendersonHasselbalchOnTitratingAtoms) {
    // Residues 1 LYS (N-terminus), 2 ASP, 3 GLY (C-terminus with O and OXT).
    const Atoms a = atoms_of({{"N", "LYS", 1, 1.0},
                              {"CA", "LYS", 1, 2.0},
                              {"NZ", "LYS", 1, 3.0},
                              {"N", "ASP", 2, 4.0},
                              {"OD1", "ASP", 2, 5.0},
                              {"OD2", "ASP", 2, 6.0},
                              {"N", "GLY", 3, 7.0},
                              {"O", "GLY", 3, 8.0},
                              {"OXT", "GLY", 3, 9.0}});
    // At pH 7 (python, 1 / (1 + 10^(pH - pKa)) for a base, minus 1 / (1 + 10^(pKa - pH))
    // for an acid): N-terminus pKa 8 10/11, Lys 10.5, Asp 3.8, C-terminus 3.2.
    const double nterm = 0.9090909090909091, lys = 0.9996838722023703;
    const double asp = -0.99936944051166, cterm = -0.9998415357956377;
    const ProteinCharges c = protein_charges(a, 7.0);
    EXPECT_EQ(c.groups, 4);
    EXPECT_NEAR(c.net, nterm + lys + asp + cterm, 1e-15);
    // Charge by x position (each atom sits at its own x).
    std::vector<double> at(10, 0.0);
    for (const auto& q : c.charges) at[static_cast<size_t>(q.x)] += q.q;
    const std::vector<double> expected{0.0,     nterm,   0.0, lys,       0.0,
                                       asp / 2, asp / 2, 0.0, cterm / 2, cterm / 2};
    for (size_t i = 0; i < at.size(); ++i) EXPECT_NEAR(at[i], expected[i], 1e-15) << i;

    // At pH = pKa a group carries half a charge.
    const Atoms his = atoms_of({{"CA", "HIS", 5, 0.0}, {"ND1", "HIS", 5, 1.0}});
    EXPECT_NEAR(protein_charges(his, 6.5).net, 0.5 + 0.0, 1e-15);
}

TEST(Electrostatics, ChainsDisulfidesAndMissingAtoms) {
    // Two chains without identifiers (numbering restarts), each ARG 1 + CYS 2;
    // the SGs of the two chains are 2.0 A apart: a disulfide, no charge.
    const Atoms a = atoms_of({{"N", "ARG", 1, 0.0},
                              {"NH1", "ARG", 1, 1.0},
                              {"SG", "CYS", 2, 10.0},
                              {"O", "CYS", 2, 11.0},
                              {"N", "ARG", 1, 20.0},
                              {"NE", "ARG", 1, 21.0},
                              {"SG", "CYS", 2, 12.0},
                              {"OXT", "CYS", 2, 13.0}});
    const ProteinCharges c = protein_charges(a, 7.0);
    // At pH 7 as above; Arg pKa 12.5 (python: 1 / (1 + 10^-5.5)).
    const double nterm = 0.9090909090909091, arg = 0.9999968377323398;
    const double cterm = -0.9998415357956377;
    // Per chain: N-terminus, Arg (on its one present atom), C-terminus.
    EXPECT_EQ(c.groups, 6);
    EXPECT_NEAR(c.net, 2.0 * (nterm + arg + cterm), 1e-14);
    for (const auto& q : c.charges) EXPECT_NE(q.x, 10.0);  // no SG charge

    // Chain A residues 1-2 and chain B 3-4: the numbers continue, but the
    // change of identifier ends chain A, so there are four termini, the
    // N-termini on the N of residues 1 and 3, the C-termini on the O of 2 and 4.
    Atoms ab;
    for (int r = 1; r <= 4; ++r) {
        const char id = r <= 2 ? 'A' : 'B';
        ab.push(find_atom_type_index("N"), find_aa_index("GLY"), 2 * r - 1, r, 2.0 * r - 1.0, 0.0,
                0.0, id);
        ab.push(find_atom_type_index("O"), find_aa_index("GLY"), 2 * r, r, 2.0 * r, 0.0, 0.0, id);
    }
    const ProteinCharges termini = protein_charges(ab, 7.0);
    EXPECT_EQ(termini.groups, 4);
    EXPECT_NEAR(termini.net, 2.0 * (nterm + cterm), 1e-14);
    std::vector<double> at(9, 0.0);
    for (const auto& q : termini.charges) at[static_cast<size_t>(q.x)] += q.q;
    EXPECT_EQ(at, (std::vector<double>{0.0, nterm, 0.0, 0.0, cterm, nterm, 0.0, 0.0, cterm}));

    // A residue without its titrating atoms carries nothing.
    EXPECT_EQ(protein_charges(atoms_of({{"CA", "GLU", 4, 0.0}}, 'A'), 7.0).groups, 0);
    EXPECT_EQ(protein_charges(Atoms{}, 7.0).charges.size(), 0u);
}

// Residues left out of the model carry no charge, and the termini stay
// those of the whole chain: leaving out residue 1 takes the N-terminus away
// instead of moving it to residue 2.
TEST(Electrostatics, ChargesOfTheResiduesKeptOnly) {
    const Atoms a = atoms_of({{"N", "LYS", 1, 1.0},
                              {"NZ", "LYS", 1, 2.0},
                              {"N", "ASP", 2, 3.0},
                              {"OD1", "ASP", 2, 4.0},
                              {"N", "GLY", 3, 5.0},
                              {"O", "GLY", 3, 6.0}});
    const double asp = -0.99936944051166, cterm = -0.9998415357956377;  // pH 7, as above
    const std::vector<char> kept{0, 0, 0, 1, 1, 1, 1};                  // residues 2 and 3
    const ProteinCharges c = protein_charges(a, 7.0, &kept);
    EXPECT_EQ(c.groups, 2);
    EXPECT_NEAR(c.net, asp + cterm, 1e-15);
    for (const auto& q : c.charges) EXPECT_GE(q.x, 4.0);  // nothing on N of 1 or 2
    // Everything kept is no mask at all.
    const std::vector<char> all(7, 1);
    EXPECT_EQ(protein_charges(a, 7.0, &all).net, protein_charges(a, 7.0).net);
}

// Each nucleotide's phosphodiester carries -1 e (pKa 1.0) on its non-bridging
// oxygens, under the current names as under the older ones; a terminal
// phosphate (OP3 present) takes its second charge with pKa 6.5.
TEST(Electrostatics, PhosphatesOfNucleicAcids) {
    // At pH 7 (python): -1 / (1 + 10^-6) and -1 / (1 + 10^-0.5).
    const double diester = -0.9999990000010001, second = -0.7597469266479578;
    const Atoms dna = atoms_of({{"P", "DA", 1, 0.0},
                                {"OP1", "DA", 1, 1.0},
                                {"OP2", "DA", 1, 2.0},
                                {"OP3", "DA", 1, 3.0},
                                {"P", "DT", 2, 4.0},
                                {"OP1", "DT", 2, 5.0},
                                {"OP2", "DT", 2, 6.0},
                                {"P", "U", 3, 7.0},
                                {"O1P", "URA", 4, 8.0},
                                {"O2P", "URA", 4, 9.0}});
    const ProteinCharges c = protein_charges(dna, 7.0);
    // Three phosphodiesters (residue 3 has no oxygen) and one terminal charge.
    EXPECT_EQ(c.groups, 4);
    EXPECT_NEAR(c.net, 3 * diester + second + 0.0, 1e-14);
    std::vector<double> at(10, 0.0);
    for (const auto& q : c.charges) at[static_cast<size_t>(q.x)] += q.q;
    EXPECT_NEAR(at[0], 0.0, 0.0);  // not on P
    for (int i : {1, 2, 3}) EXPECT_NEAR(at[static_cast<size_t>(i)], (diester + second) / 3, 1e-15);
    for (int i : {5, 6, 8, 9}) EXPECT_NEAR(at[static_cast<size_t>(i)], diester / 2, 1e-15);
    // pH 0.5 lies below the diester's pKa: less than half a charge each.
    EXPECT_GT(protein_charges(dna, 0.5).net, -2.0);
}

TEST(Electrostatics, PotentialForms) {
    // Independent values at 298 K and 0.1 M (python, SI constants of 2019 and
    // the permittivity fit above): lB = 7.1562645 A, Debye length 9.6086290 A,
    // so k = 0.10407312 / A; the Bessel functions from their integral
    // K_n(x) = int_0^inf exp(-x cosh t) cosh(n t) dt.
    EffectiveSettings s;
    s.ionic_strength = 0.1;
    EXPECT_NEAR(bjerrum_length(298.0), 7.1562645049, 1e-9);
    EXPECT_NEAR(debye_length(0.1, 298.0), 9.6086290379, 1e-9);
    // Rod of radius 30 A with -2 e/nm: 2 lambda lB K0(k (a + d)) / (k a K1(k a)).
    const Potential rod = rod_potential(-2.0, 30.0, s);
    const double rod_at[][2] = {
        {0.0, -0.7971352861795514}, {5.0, -0.4405864370282934}, {40.0, -0.008276559133035608}};
    for (const auto& [d, expect] : rod_at)
        EXPECT_NEAR(rod.at(d), expect, 1e-10 * std::fabs(expect)) << d;
    EXPECT_EQ(rod.at(-3.0), rod.at(0.0));  // inside the rod: the surface value
    // Plane, weakly charged (1e-4 e/nm^2): Gouy-Chapman tends to Debye-Hueckel,
    // 4 pi lB sigma / k e^(-7 k) = 4.1703164e-4 at 7 A.
    const Potential weak = plane_potential(1e-4, s);
    EXPECT_NEAR(weak.at(7.0), 4.170316380656833e-4, 1e-6 * 4.17e-4);
    // Strongly charged (-1 e/nm^2): the surface value of the Grahame equation,
    // 2 asinh(2 pi lB sigma / k) = -4.3392712.
    const Potential strong = plane_potential(-1.0, s);
    EXPECT_NEAR(strong.at(0.0), -4.3392712411375935, 1e-10);
    // Odd in the charge, exactly.
    for (double d : {0.0, 3.3, 50.0}) {
        EXPECT_EQ(plane_potential(0.7, s).at(d), -plane_potential(-0.7, s).at(d));
        EXPECT_EQ(rod_potential(0.7, 30.0, s).at(d), -rod_potential(-0.7, 30.0, s).at(d));
    }
    // Very high salt: finite and small (the Bessel ratio does not underflow
    // to 0/0); the contact value falls as the Debye length.
    const double usual = rod_potential(-6.0, 30.0, s).at(0.0);
    s.ionic_strength = 1e4;
    const double salty = rod_potential(-6.0, 30.0, s).at(0.0);
    EXPECT_LT(salty / usual, 1e-2);
    EXPECT_GT(salty / usual, 0.0);
}

TEST(Electrostatics, TableFollowsThePotential) {
    EffectiveSettings s;
    for (const Potential& p : {rod_potential(-6.0, 30.0, s), plane_potential(-0.5, s)}) {
        const PotentialTable t(p, 10.0, 1000.0);
        for (double d = 0.0; d < 150.0; d += 0.3217)
            EXPECT_NEAR(t.at(d), p.at(d), 1e-6 * std::fabs(p.at(0.0))) << d;
        EXPECT_EQ(t.at(1e6), 0.0);
        // The table ends where all charges together feel less than 1e-9 kT.
        EXPECT_LT(std::fabs(p.at(t.extent())) * 10.0, 1e-9);
    }
    EXPECT_EQ(PotentialTable(plane_potential(0.0, s), 10.0, 100.0).at(0.0), 0.0);
    // The rod's entries come from Taylor series between exact ones.
    for (double salt : {1e-4, 0.05, 2.0}) {
        s.ionic_strength = salt;
        const Potential p = rod_potential(-6.0, 30.0, s);
        const PotentialTable t(p, 10.0, 400.0);
        for (int k = 0; k < static_cast<int>(t.last()); k += 7)
            ASSERT_NEAR(t.values()[k], p.at(k * t.step()), 1e-14 * std::fabs(p.at(0.0)))
                << salt << " M, entry " << k;
    }
}

TEST(Electrostatics, BoundBehindTheRodTruncation) {
    // K_m(x) I_m(y) <= (y/x)^m / (2m) for y < x (from I_m(y) K_m(x) =
    // 1/2 int_{ln(x/y)}^inf J0(...) e^(-m t) dt and |J0| <= 1).
    for (double x : {0.2, 2.0, 5.0, 20.0})
        for (double f : {0.1, 0.5, 0.9, 0.999})
            for (int m : {1, 2, 5, 12, 30}) {
                const double y = f * x;
                EXPECT_LE(std::cyl_bessel_k(m, x) * std::cyl_bessel_i(m, y),
                          std::pow(f, m) / (2.0 * m) * (1.0 + 1e-12))
                    << x << " " << y << " " << m;
            }
}

TEST(Electrostatics, FarFieldsAgreeWithTheDirectPotential) {
    // Charges within reach of the centre: on its sphere towards, away from and
    // across the obstacle, at the centre, and scattered inside; the obstacle
    // from the first distance where the expansion serves outwards. The
    // direct sum takes K0 and artanh themselves, not the table.
    const double reach = 24.0;
    std::vector<PointCharge> q{{reach, 0, 0, 1.0},
                               {-reach, 0, 0, -0.5},
                               {0, reach, 0, 0.7},
                               {0, 0, reach, -1.0},
                               {0, 0, 0, 0.3}};
    unsigned seed = 12345;
    const auto uniform = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return static_cast<double>((seed >> 8) & 0xffff) / 65535.0 * 2.0 - 1.0;
    };
    while (q.size() < 40) {
        const double x = uniform() * reach, y = uniform() * reach, z = uniform() * reach;
        if (x * x + y * y + z * z <= reach * reach) q.push_back({x, y, z, uniform()});
    }
    double qabs = 0.0;
    std::vector<double> x, y, c;
    for (const auto& p : q) {
        x.push_back(p.x);
        y.push_back(p.y);
        c.push_back(p.q);
        qabs += std::fabs(p.q);
    }
    for (double salt : {0.01, 0.05, 0.3, 1.0}) {
        EffectiveSettings s;
        s.ionic_strength = salt;
        for (double charge : {-6.0, 2.0, -0.3, 0.8}) {
            const bool rod = std::fabs(charge) > 1.0;
            SCOPED_TRACE((rod ? "rod " : "plane ") + std::to_string(charge) + " e, " +
                         std::to_string(salt) + " M");
            const double a = 30.0;
            const Potential p = rod ? rod_potential(charge, a, s) : plane_potential(charge, s);
            const RodFarField rf(p, reach);
            const PlaneFarField pf(p, reach);
            const auto terms = [&](double r) { return rod ? rf.terms(r) : pf.terms(r); };
            double first = rod ? a + reach : reach;
            while (terms(first) == 0 && first < 1e4) first += 0.01;
            ASSERT_GT(terms(first), 0);
            EXPECT_EQ(terms(first - 0.01), 0);
            for (double f : {1.0, 1.05, 1.3, 2.0, 5.0}) {
                const double r = first * f;
                const int n = terms(r);
                ASSERT_GT(n, 0);
                std::vector<double> coef(static_cast<size_t>(n)), mom(static_cast<size_t>(n));
                double far = 0.0, direct = 0.0;
                if (rod) {
                    rf.coefficients(r, n, coef.data());
                    rf.moments(x.data(), y.data(), c.data(), c.size(), n, mom.data());
                    for (const auto& k : q)
                        direct += k.q * p.at(std::sqrt((k.x + r) * (k.x + r) + k.y * k.y) - a);
                } else {
                    pf.coefficients(r, n, coef.data());
                    pf.moments(x.data(), c.data(), c.size(), n, mom.data());
                    for (const auto& k : q) direct += k.q * p.at(k.x + r);
                }
                for (int t = 0; t < n; ++t)
                    far += coef[static_cast<size_t>(t)] * mom[static_cast<size_t>(t)];
                EXPECT_NEAR(far, direct, 1e-10 * qabs * std::fabs(p.at(0.0)))
                    << "at " << r << " with " << n << " terms";
            }
            if (!rod) continue;
            // The charges turned by 50 degrees about the axis: moments from
            // the unturned complex ones.
            const int n = terms(first);
            const double cs = std::cos(0.87266), sn = std::sin(0.87266);
            std::vector<double> xt, yt, re(static_cast<size_t>(n)), im(re), direct(re), turned(re);
            for (size_t k = 0; k < x.size(); ++k) {
                xt.push_back(cs * x[k] + sn * y[k]);
                yt.push_back(cs * y[k] - sn * x[k]);
            }
            rf.moments(xt.data(), yt.data(), c.data(), c.size(), n, direct.data());
            rf.complex_moments(x.data(), y.data(), c.data(), c.size(), n, re.data(), im.data());
            RodFarField::turned_moments(re.data(), im.data(), n, cs, sn, turned.data());
            for (int t = 0; t < n; ++t) {
                const size_t k = static_cast<size_t>(t);
                EXPECT_NEAR(turned[k], direct[k], 1e-13 * std::fabs(re[0])) << "moment " << t;
            }
        }
    }
}

// ------------------------------------------------------------- whole runs

struct Case {
    const char* name;
    int medium;
    double bic_phage;
};
const Case media[] = {{"bicelle", 1, 0.0}, {"bicelle+rim", 1, 1.0}, {"phage", 2, 0.0}};

test::Prepared small_run(const Case& c, double medium_q, double spacing = 0.5) {
    Settings s;
    s.grid_spacing = spacing;
    s.liquid_type = c.medium;
    s.bic_phage = c.bic_phage;
    s.dig_theta = 6;
    s.dig_phi = 10;
    s.dig_psi = 8;
    s.atom_radius = 1.4;
    s.electrostatic = 1;
    s.medium_charge = medium_q;
    return test::prepare(s, test::random_molecule(7, 300, 22.0, 14.0, 11.0));
}

// Charges at some atoms of the centred molecule: a dipole and a net charge.
std::vector<PointCharge> some_charges(const Atoms& m, double sign = 1.0) {
    std::vector<PointCharge> q;
    for (int i = 1; i <= m.n(); i += 25)
        q.push_back({m.x[i], m.y[i], m.z[i], sign * (m.x[i] > 0.0 ? 1.0 : -0.5)});
    return q;
}

Saupe weighted(const test::Prepared& p, const std::vector<PointCharge>& q,
               ElectrostaticSummary* sum = nullptr) {
    Saupe w{};
    simulate_alignment_electrostatic(p.settings, p.atoms.n(), p.no_free_orient, p.no_ph_free_orient,
                                     p.atoms.x, p.atoms.y, p.atoms.z, p.model, p.orient,
                                     p.saupe_dev, q, w, sum);
    return w;
}

void expect_same(const Saupe& a, const Saupe& b, const char* what) {
    for (size_t e = 0; e < 5; ++e) EXPECT_EQ(a[e], b[e]) << what << " element " << e;
}

TEST(ElectrostaticSimulation, NoFieldOrNoChargeIsTheStericResultBitForBit) {
    for (const Case& c : media) {
        SCOPED_TRACE(c.name);
        const auto neutral = small_run(c, 0.0);
        const Saupe steric = test::run(neutral);
        ElectrostaticSummary sum;
        expect_same(weighted(neutral, some_charges(neutral.atoms), &sum), steric, "medium 0");
        EXPECT_EQ(sum.added_positions, 0);
        const auto charged = small_run(c, c.medium == 2 ? -6.0 : -0.3);
        expect_same(weighted(charged, {}), steric, "no protein charge");
        expect_same(weighted(charged, {{1.0, 2.0, 3.0, 0.0}}), steric, "zero charges");
    }
}

TEST(ElectrostaticSimulation, ReversedChargesAndHighSalt) {
    for (const Case& c : media) {
        SCOPED_TRACE(c.name);
        const double q = c.medium == 2 ? -6.0 : -0.3;
        const auto p = small_run(c, q);
        const auto rev = small_run(c, -q);
        ElectrostaticSummary sum;
        const Saupe w = weighted(p, some_charges(p.atoms), &sum);
        expect_same(weighted(rev, some_charges(rev.atoms, -1.0)), w, "reversed");
        const Saupe steric = test::run(p);
        double diff = 0.0, size = 0.0;
        for (size_t e = 0; e < 5; ++e) {
            diff = std::max(diff, std::fabs(w[e] - steric[e]));
            size = std::max(size, std::fabs(steric[e]));
        }
        EXPECT_GT(diff, 1e-3 * size);  // the field does something
        if (c.bic_phage == 0.0) {
            EXPECT_GT(sum.added_positions, 0);
        }
        auto salty = p;
        salty.settings.ionic_strength = 100.0;
        const Saupe hs = weighted(salty, some_charges(p.atoms));
        for (size_t e = 0; e < 5; ++e) EXPECT_NEAR(hs[e], steric[e], 1e-3 * size) << e;
    }
}

// The figures of the charged-medium notes. At the rod's listed positions the
// effective share is (sum w)^2 / (sum w^2) / pairs, with the allowed pairs
// from the steric reference kernel and each pair's energy on its own.
TEST(ElectrostaticSimulation, EnrichmentAndEffectiveShare) {
    const Case phage = media[2];
    const auto p = small_run(phage, -6.0);
    const std::vector<PointCharge> q = some_charges(p.atoms);
    ElectrostaticSummary sum;
    weighted(p, q, &sum);
    const StageInput in{p.atoms.n(), p.atoms.x.data(), p.atoms.y.data(), p.atoms.z.data(),
                        &p.orient};
    const Grid& grid = p.model.model_grid_ph;
    const int last = static_cast<int>(grid.size()) - 1;
    const auto kernel =
        cylinder_kernel_reference(in, grid, last, p.settings.max_obs_dim + p.settings.atom_radius);
    const auto scratch = kernel->scratch();
    std::vector<char> free;
    double w = 0.0, w2 = 0.0;
    long long pairs = 0;
    for (int i = 1; i <= p.orient.n(); ++i) {
        kernel->free_positions(i, *scratch, free);
        for (int j = 0; j <= last; ++j) {
            if (!free[static_cast<size_t>(j)]) continue;
            const double wt =
                std::exp(-pair_energy(p.settings, p.model, p.no_free_orient, p.orient, q, i, j));
            w += wt;
            w2 += wt * wt;
            ++pairs;
        }
    }
    EXPECT_EQ(sum.contact_pairs, pairs);
    EXPECT_NEAR(sum.effective_share, w * w / w2 / static_cast<double>(pairs), 1e-9);
    EXPECT_LT(sum.effective_share, 1.0);
    EXPECT_NE(sum.partition_ratio, 1.0);
    // No field: every weight 1, both figures exactly 1.
    ElectrostaticSummary none;
    weighted(small_run(phage, 0.0), q, &none);
    EXPECT_EQ(none.partition_ratio, 1.0);
    EXPECT_EQ(none.effective_share, 1.0);
    // Salt screens the field: both tend to 1.
    auto salty = p;
    salty.settings.ionic_strength = 100.0;
    ElectrostaticSummary screened;
    weighted(salty, q, &screened);
    EXPECT_NEAR(screened.partition_ratio, 1.0, 1e-3);
    EXPECT_NEAR(screened.effective_share, 1.0, 1e-3);
}

TEST(ElectrostaticSimulation, NotesAtTheEdgeOfTheRegime) {
    ProteinCharges charges;
    charges.net = -0.9;
    ElectrostaticSummary s;
    s.medium_charge = -4.1;
    s.contact_pairs = 1000;
    s.partition_ratio = 1.05;
    s.effective_share = 0.33;
    EXPECT_TRUE(charged_medium_notes(charges, s).empty());  // inside the regime
    s.partition_ratio = 82.37;
    s.effective_share = 0.027;
    const auto strong = charged_medium_notes(charges, s);
    ASSERT_EQ(strong.size(), 2u);
    EXPECT_EQ(strong[0].code, DiagnosticCode::charged_medium_drawn);
    EXPECT_EQ(strong[0].text,
              "charged medium: the protein is drawn to the medium: near it the weighted "
              "partition function is 82.4 times the steric one (more than 2); the model takes "
              "the protein as free, so the magnitude is likely too large");
    EXPECT_EQ(strong[1].code, DiagnosticCode::charged_medium_few_orientations);
    EXPECT_EQ(strong[1].text,
              "charged medium: a few orientations carry the weight: an effective 2.7 % of the "
              "allowed orientations at contact (below 10 %); the tensor rests on them");
    s.partition_ratio = 1.0;
    s.effective_share = 0.9;
    const auto weak = charged_medium_notes(charges, s);
    ASSERT_EQ(weak.size(), 1u);
    EXPECT_EQ(weak[0].code, DiagnosticCode::charged_medium_weak);
    EXPECT_EQ(weak[0].text,
              "charged medium: the net charge (-0.90 e) has the sign of the medium's and the "
              "weighting is weak (effective share 90 % of the orientations at contact, above "
              "80 %): the prediction stays close to the steric one");
    charges.net = 0.9;  // opposite signs: attraction, however weak
    EXPECT_TRUE(charged_medium_notes(charges, s).empty());
    s.medium_charge = 0.0;  // no field, no notes
    s.partition_ratio = 5.0;
    EXPECT_TRUE(charged_medium_notes(charges, s).empty());
}

TEST(ElectrostaticSimulation, ThreadsChangeNoDigit) {
    ThreadPool pool(3);
    for (const Case& c : media) {
        SCOPED_TRACE(c.name);
        const auto p = small_run(c, c.medium == 2 ? -6.0 : -0.3);
        Saupe threaded{};
        simulate_alignment_electrostatic(p.settings, p.atoms.n(), p.no_free_orient,
                                         p.no_ph_free_orient, p.atoms.x, p.atoms.y, p.atoms.z,
                                         p.model, p.orient, p.saupe_dev, some_charges(p.atoms),
                                         threaded, nullptr, &pool);
        expect_same(threaded, weighted(p, some_charges(p.atoms)), "3 threads");
    }
}

TEST(ElectrostaticSimulation, FastLookupsAreThePlainOnesBitForBit) {
    // Several positions per instruction, the rearranged tables and their
    // leftovers (counts not a multiple of 2, 4 or 8; charges inside the
    // obstacle; the plane's general lookup near contact) against one pair at
    // a time from the table as made. Plane spacings of 50 and 37 table steps.
    // From the far field's first position on, the expansion against the
    // table: within the table's own error, 1e-6 of the contact value per
    // unit charge.
    const int ranges[][2] = {{0, 131}, {5, 37}, {40, 16}, {77, 3}};
    for (const Case& c : {media[0], media[2]})
        for (double spacing : {0.5, 0.37}) {
            SCOPED_TRACE(std::string(c.name) + " spacing " + std::to_string(spacing));
            const auto p = small_run(c, c.medium == 2 ? -6.0 : -0.3, spacing);
            const auto q = some_charges(p.atoms);
            const int n = p.orient.n();
            const int far = far_field_start(p.settings, p.model, p.no_free_orient, q);
            EXPECT_LT(far, 100);  // the long range reaches into the far field
            double qabs = 0.0;
            for (const auto& k : q) qabs += std::fabs(k.q);
            EffectiveSettings s = p.settings;
            const double contact = c.medium == 2 ? rod_potential(-6.0, s.max_obs_dim, s).at(0.0)
                                                 : plane_potential(-0.3, s).at(0.0);
            for (int i : {1, n / 3, n})
                for (const auto& r : ranges) {
                    const auto fast = stage_energies(p.settings, p.model, p.no_free_orient,
                                                     p.orient, q, i, r[0], r[1]);
                    const auto plain = stage_energies(p.settings, p.model, p.no_free_orient,
                                                      p.orient, q, i, r[0], r[1], false);
                    ASSERT_EQ(fast.size(), plain.size());
                    for (size_t b = 0; b < fast.size(); ++b) {
                        const int j = r[0] + static_cast<int>(b);
                        if (j < far)
                            ASSERT_EQ(fast[b], plain[b])
                                << "orientation " << i << " position " << j;
                        else
                            ASSERT_NEAR(fast[b], plain[b], 1e-6 * qabs * std::fabs(contact))
                                << "orientation " << i << " position " << j;
                    }
                    EXPECT_NE(plain.back(), 0.0);  // within the field's reach
                }
        }
}

TEST(ElectrostaticSimulation, AttractionTooStrongForABoltzmannFactor) {
    // Beyond what the settings check lets through: the kernel guards itself.
    auto p = small_run(media[2], -6.0);
    p.settings.medium_charge = -1e6;
    try {
        weighted(p, some_charges(p.atoms));
        FAIL() << "no error";
    } catch (const Fatal& f) {
        EXPECT_NE(f.text().find("Electrostatic energy too large for a Boltzmann weight: lower "
                                "MEDIUM_CHARGE or raise IONIC_STRENGTH ..."),
                  std::string::npos);
    }
}

}  // namespace
}  // namespace kavo

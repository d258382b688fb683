// Fitting in the run: a tensor per domain on a synthetic two-domain molecule,
// five media fitted side by side as five single runs, and FF1's four coupling
// files in one fit.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "comparison/coupling_comparison.h"
#include "comparison/tensor_agreement.h"
#include "input/coupling_sets.h"
#include "input/coupling_types.h"
#include "input/name_tables.h"
#include "input/pdb_reader.h"
#include "run/run.h"

namespace kavo {
namespace {

std::string source(const std::string& path) { return std::string(KAVO_SOURCE_DIR) + "/" + path; }

// 40 residues whose N-H vectors spread over the sphere; the N-H couplings
// of the tensor `saupe` (plus a small spread); then residues 21-40 turned by
// `turn_deg` about `axis`, their couplings kept. The spread (0.15 Hz on
// couplings of about 7 Hz) alone moves the frames by about 0.75 degrees.
RunInput two_domains(const Saupe& saupe, double turn_deg, const double axis[3]) {
    RunInput in;
    in.couplings.emplace();
    const int n_type = find_atom_type_index("N"), h_type = find_atom_type_index("H");
    const int ala = find_aa_index("ALA");
    const double norm = std::sqrt(axis[0] * axis[0] + axis[1] * axis[1] + axis[2] * axis[2]);
    const double u[3] = {axis[0] / norm, axis[1] / norm, axis[2] / norm};
    const double c = std::cos(turn_deg * M_PI / 180.0), s = std::sin(turn_deg * M_PI / 180.0);
    const float dmax = static_cast<float>(maxDIPCOUP[0] * radiusInCubeDCTypes[0]);
    for (int r = 1; r <= 40; ++r) {
        const int i = (r - 1) % 20;
        const double z = 1.0 - (2.0 * i + 1.0) / 20.0;
        const double rho = std::sqrt(1.0 - z * z), phi = 2.39996322972865332 * i + 0.3 * r;
        double v[3] = {rho * std::cos(phi), rho * std::sin(phi), z};
        in.couplings->push(r, findD(v[0], v[1], v[2], dmax, saupe) + 0.15 * std::sin(7.0 * r), 0);
        if (r > 20) {  // Rodrigues: v c + (u x v) s + u (u.v)(1 - c)
            const double d = u[0] * v[0] + u[1] * v[1] + u[2] * v[2];
            const double x[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2],
                                 u[0] * v[1] - u[1] * v[0]};
            for (int k = 0; k < 3; ++k) v[k] = v[k] * c + x[k] * s + u[k] * d * (1.0 - c);
        }
        const double nx = 3.0 * r, ny = 0.0, nz = 0.0;
        in.atoms.push(n_type, ala, 2 * r - 1, r, nx, ny, nz, 'A');
        in.atoms.push(h_type, ala, 2 * r, r, nx - 1.02 * v[0], ny - 1.02 * v[1], nz - 1.02 * v[2],
                      'A');
    }
    return in;
}

TEST(Domains, ATurnOfThirtyDegreesIsFoundBetweenTheDomainTensors) {
    const Saupe saupe = {6.0e-4, 2.0e-4, 1.5e-4, -1.0e-4, 0.5e-4};
    const double axis[3] = {1.0, 2.0, -0.5};
    RunInput in = two_domains(saupe, 30.0, axis);
    in.fitting.domains = {{"N", {{0, 1, 20}}}, {"C", {{'A', 21, 40}}}};
    in.fitting.predict_from = "N";
    Diagnostics d;
    const RunResult r = fit_couplings(in, d);
    const SetAnalysis& a = r.analysis;
    ASSERT_EQ(a.domains.size(), 2u);
    ASSERT_TRUE(a.domains[0].fit && a.domains[1].fit);
    EXPECT_EQ(a.domains[0].svd_couplings, 20);
    EXPECT_EQ(a.domains[1].svd_couplings, 20);
    ASSERT_EQ(a.domain_pairs.size(), 1u);
    const TensorAgreement& g = a.domain_pairs[0].agreement;
    EXPECT_NEAR(g.frame_deg, 30.0, 1.0);
    EXPECT_NEAR(g.gdo_ratio, 1.0, 0.05);  // the same magnitude
    // Each domain alone fits to its spread; the whole molecule does not.
    EXPECT_LT(a.domains[0].fit->comparison.statistics->q_factor, 0.1);
    EXPECT_LT(a.domains[1].fit->comparison.statistics->q_factor, 0.1);
    EXPECT_GT(r.svd->comparison.statistics->q_factor, 0.2);
    // N's tensor predicts C's couplings only as well as a 30-degree turn allows.
    ASSERT_TRUE(a.predicted_from);
    EXPECT_EQ(a.predicted_from->domains, std::vector<int>{1});
    EXPECT_GT(a.predicted_from->comparisons[0].statistics->q_factor, 0.3);
    // Unturned, the domains agree.
    RunInput same = two_domains(saupe, 0.0, axis);
    same.fitting.domains = in.fitting.domains;
    const RunResult r0 = fit_couplings(same, d);
    EXPECT_LT(r0.analysis.domain_pairs[0].agreement.frame_deg, 1.0);
}

// GB3 with 2OED's five media (tensors 501-505): the fits side by side are
// the five single runs' to the bit, and the table pairs them.
TEST(Media, FiveMediaAreFiveSingleRuns) {
    Atoms atoms;
    Diagnostics d;
    reading_PDBfile(source("tests/oracle/data/2OED.kavo-pdb"), atoms, d);
    std::vector<Couplings> media;
    for (int set = 501; set <= 505; ++set) {
        CouplingChoice choice;
        choice.rdc_set = std::to_string(set);
        choice.flip_15n = true;
        media.push_back(
            read_coupling_sets({coupling_source(source("tests/data/couplings/2OED.mr"))}, choice,
                               false, d)
                .media[0]
                .couplings);
    }
    RunInput all;
    all.atoms = atoms;
    all.couplings = media[0];
    for (size_t k = 1; k < media.size(); ++k) all.more_media.push_back({media[k], "set", true});
    const RunResult r = fit_couplings(all, d);
    ASSERT_EQ(r.more_media.size(), 4u);
    std::vector<Saupe> single;
    for (const Couplings& c : media) {
        RunInput one;
        one.atoms = atoms;
        one.couplings = c;
        const RunResult s = fit_couplings(one, d);
        ASSERT_TRUE(s.svd);
        single.push_back(s.svd->fit.saupe);
    }
    ASSERT_TRUE(r.svd);
    EXPECT_EQ(r.svd->fit.saupe, single[0]);
    for (size_t k = 0; k < 4; ++k) {
        ASSERT_TRUE(r.more_media[k].svd);
        EXPECT_EQ(r.more_media[k].svd->fit.saupe, single[k + 1]) << k;
    }
    ASSERT_EQ(r.media_pairs.size(), 10u);
    EXPECT_EQ(r.media_pairs[3].first, 0);
    EXPECT_EQ(r.media_pairs[3].second, 4);
    const TensorAgreement want = tensor_agreement(single[0], analyse_tensor(single[0]), single[4],
                                                  analyse_tensor(single[4]));
    EXPECT_EQ(r.media_pairs[3].agreement.cosine, want.cosine);
}

// FF1 2KIQ: the four files scaled to N-H, turned back into their own Hz, fit
// jointly about as well as the N-H file alone (Q <= 0.35, Da within 15 %).
TEST(Media, Ff1FourFilesFitAsOneMedium) {
    Atoms atoms;
    Diagnostics d;
    reading_PDBfile(source("tests/data/couplings/2KIQ.kavo-pdb"), atoms, d);
    std::vector<CouplingSource> sources;
    for (const char* f : {"nh", "caha", "cac", "cn"})
        sources.push_back(
            coupling_source(source(std::string("tests/data/couplings/2KIQ.") + f + ".rdcs.mr")));
    RunInput joint;
    joint.atoms = atoms;
    joint.couplings = read_coupling_sets(sources, {}, false, d).media[0].couplings;
    RunInput nh = joint;
    nh.couplings = read_coupling_sets({sources[0]}, {}, false, d).media[0].couplings;
    const RunResult a = fit_couplings(joint, d), b = fit_couplings(nh, d);
    ASSERT_TRUE(a.svd && b.svd);
    EXPECT_EQ(a.svd->fit.m, 198);
    EXPECT_LE(a.svd->comparison.statistics->q_factor, 0.35);
    EXPECT_NEAR(a.svd->tensor.da_nh_hz / b.svd->tensor.da_nh_hz, 1.0, 0.15);
}

}  // namespace
}  // namespace kavo

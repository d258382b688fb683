// Depositions as users have them: crystal structures without hydrogens,
// residues chosen on the command line, flexible ends.
#include <gtest/gtest.h>

#include <zlib.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "e2e/run_kavo.h"
#include "support/temp_dir.h"

namespace {

using kavo_test::run_kavo;
using kavo_test::slurp;
using kavo_test::source_path;
using nlohmann::json;

std::string structure(const std::string& name) {
    return source_path("tests/data/structures/" + name);
}
const std::string bicelle = "-A" + source_path("examples/bicelle.params");
const std::string list501 = "-D" + source_path("examples/2MJB.tensor501.Nflip.kavo-dc");

int nh_rows_with_vector(const json& doc) {
    int n = 0;
    for (const json& row : doc["comparison"]["couplings"])
        if (row["type"] == 0 && row["has_vector"] == true) ++n;
    return n;
}

// The crystal structure 1UBI has no hydrogens; with the backbone H built, the
// bicelle couplings of ubiquitin (2MJB list 501, 59 N-H) find their vectors
// and the fitted tensor reproduces them.
TEST(AddHydrogens, CrystalStructureGivesTheNHCouplings) {
    kavo_test::TempDir dir("kavo_hydrogens");
    const std::string plain_json = (dir / "plain.json").string();
    const std::string built_json = (dir / "built.json").string();
    const auto plain =
        run_kavo({bicelle, list501, structure("pdb1ubi.pdb"), "--json=" + plain_json});
    const auto built = run_kavo(
        {bicelle, list501, structure("pdb1ubi.pdb"), "--add-hydrogens", "--json=" + built_json});
    ASSERT_EQ(plain.status, 0) << plain.err;
    ASSERT_EQ(built.status, 0) << built.err;
    EXPECT_EQ(nh_rows_with_vector(json::parse(slurp(plain_json))), 0);
    const json doc = json::parse(slurp(built_json));
    EXPECT_GE(nh_rows_with_vector(doc), 55);
    EXPECT_LE(doc["fit"]["comparison"]["statistics"]["q"].get<double>(), 0.3);
    EXPECT_NE(built.err.find("note: --add-hydrogens: built 72 amide H (1.02 A from N, on the "
                             "outer bisector of C(i-1)-N-CA) and 70 alpha H (1.09 A from CA, "
                             "tetrahedral) where the structure had none\n"),
              std::string::npos)
        << built.err;
    EXPECT_EQ(built.err.find("No bond vector"), std::string::npos);
}

// A structure that has its hydrogens keeps them: the option changes nothing
// but its note.
TEST(AddHydrogens, StructureWithHydrogensIsUnchanged) {
    const std::string nmr = source_path("examples/2MJB.model1.kavo-pdb");
    const auto plain = run_kavo({bicelle, list501, nmr});
    const auto built = run_kavo({bicelle, list501, nmr, "--add-hydrogens"});
    EXPECT_EQ(built.out, plain.out);
    EXPECT_NE(built.err.find("note: --add-hydrogens: built 0 amide H"), std::string::npos);
}

// The model leaves out residues; the couplings of every residue are still
// compared, and the note and the JSON say which residues the model used.
TEST(ResidueChoice, ModelOfSomeResiduesComparesEveryCoupling) {
    kavo_test::TempDir dir("kavo_residues");
    const std::string nmr = source_path("examples/2MJB.model1.kavo-pdb");
    const std::string json_file = (dir / "run.json").string();
    const auto all = run_kavo({bicelle, list501, nmr});
    const auto kept = run_kavo({bicelle, list501, nmr, "--residues=1-65", "--json=" + json_file});
    const auto left = run_kavo({bicelle, list501, nmr, "--exclude-residues=66-76"});
    ASSERT_EQ(kept.status, 0) << kept.err;
    EXPECT_EQ(left.out, kept.out);
    EXPECT_NE(kept.out, all.out);
    const std::string note =
        "note: residues of the model: 1-65 (65 of 76; left out: 66-76); the couplings of every "
        "residue are compared\n";
    EXPECT_NE(kept.err.find(note), std::string::npos) << kept.err;
    EXPECT_NE(left.err.find(note), std::string::npos) << left.err;
    EXPECT_EQ(all.err.find("residues of the model"), std::string::npos);
    const json doc = json::parse(slurp(json_file));
    EXPECT_EQ(doc["simulation"]["model_residues"],
              json({{"used", "1-65"}, {"left_out", "66-76"}, {"count", 65}, {"of", 76}}));
    // Every coupling of list 501 is compared, those of 66-70 too.
    EXPECT_EQ(doc["comparison"]["statistics"]["n"], 301);
    int tail = 0;
    for (const json& row : doc["comparison"]["couplings"])
        if (row["residue"].get<int>() >= 66 && row["has_vector"] == true) ++tail;
    EXPECT_GT(tail, 0);
}

TEST(ResidueChoice, RefusedRangesAndAnEmptyModel) {
    const std::string nmr = source_path("examples/2MJB.model1.kavo-pdb");
    const auto bad = run_kavo({bicelle, nmr, "--residues=10-5"});
    EXPECT_EQ(bad.status, 1);
    EXPECT_EQ(bad.err,
              "kavo: bad value '10-5' for --residues: accepted is residue ranges "
              "[CHAIN:]FIRST[-LAST], comma-separated, such as 11-104 or A:11-104,B:5-90\n");
    // The bundled file has no chain identifiers: chain A selects nothing.
    const auto none = run_kavo({bicelle, nmr, "--residues=A:1-76"});
    EXPECT_EQ(none.status, 1);
    EXPECT_NE(none.err.find("note: the structure has the residues 1-76\n"), std::string::npos)
        << none.err;
    EXPECT_NE(none.err.find("No residue left for the steric model ..."), std::string::npos);
}

// With the charged medium, the DNA of a protein-DNA complex carries its
// phosphates' charge, whether it is named as deposited or renamed.
TEST(ResidueChoice, DnaPhosphatesCarryTheirCharge) {
    kavo_test::TempDir dir("kavo_dna");
    const std::string params = (dir / "phage.params").string();
    std::ofstream(params) << "ANISOTROPIC_MEDIUM: 2\nLIPID_CONCENTRATION: 0.05\nELECTROSTATIC: 1\n";
    auto net_charge = [](const std::string& err) {
        const std::string key = "net protein charge ";
        const size_t at = err.find(key);
        EXPECT_NE(at, std::string::npos) << err;
        return at == std::string::npos ? 0.0 : std::stod(err.substr(at + key.size()));
    };
    const auto deposited = run_kavo({"-A" + params, "--model=1", structure("1LCD.pdb.gz")});
    const auto renamed = run_kavo({"-A" + params, structure("1LCD.model1.kavo-pdb")});
    const auto protein =
        run_kavo({"-A" + params, "--model=1", "--chain=A", structure("1LCD.pdb.gz")});
    EXPECT_EQ(deposited.out, renamed.out);
    // Model 1 has 20 phosphodiesters (OP1/OP2), each -1 e at pH 7 to within 1e-5.
    EXPECT_NEAR(net_charge(deposited.err), net_charge(protein.err) - 20.0, 0.011);
    EXPECT_EQ(net_charge(renamed.err), net_charge(deposited.err));
}

// The charged-medium notes on real runs: none for ubiquitin at the defaults,
// a strong field on it, a weak repulsion on MsrB at its sample's salt; the
// JSON carries the figures.
TEST(ChargedMediumNotes, RealRunsAtAndBeyondTheEdge) {
    kavo_test::TempDir dir("kavo_edge");
    auto params = [&](const std::string& name, const std::string& keys) {
        const std::string path = (dir / name).string();
        std::ofstream(path)
            << "ANISOTROPIC_MEDIUM: 2\nLIPID_CONCENTRATION: 0.015\nELECTROSTATIC: 1\n"
            << keys;
        return "-A" + path;
    };
    const std::string ubq = source_path("examples/2MJB.model1.kavo-pdb");
    const std::string json_file = (dir / "run.json").string();
    const auto defaults = run_kavo({params("d", ""), ubq, "--json=" + json_file});
    EXPECT_EQ(defaults.err.find("charged medium:"), std::string::npos) << defaults.err;
    const json e = json::parse(slurp(json_file))["simulation"]["electrostatics"];
    EXPECT_GT(e["partition_ratio"].get<double>(), 1.0);
    EXPECT_LT(e["partition_ratio"].get<double>(), 2.0);
    EXPECT_GT(e["effective_share"].get<double>(), 0.1);
    EXPECT_LT(e["effective_share"].get<double>(), 0.8);
    EXPECT_GT(e["contact_pairs"].get<long long>(), 0);

    const auto strong = run_kavo({params("s", "MEDIUM_CHARGE: -12\n"), ubq});
    EXPECT_NE(strong.err.find("note: charged medium: the protein is drawn to the medium"),
              std::string::npos)
        << strong.err;
    EXPECT_NE(strong.err.find("note: charged medium: a few orientations carry the weight"),
              std::string::npos);
    // Net charge by hand at pH 6.5 (group charges 1 / (1 + 10^(pH - pKa)) for a base and
    // -1 / (1 + 10^(pKa - pH)) for an acid) over the model's 7 Asp, 17 Glu, 8 His,
    // 2 Cys (no disulfide), 7 Tyr, 13 Lys, 6 Arg and both termini: -0.858 e.
    const auto msrb = run_kavo({params("m", "IONIC_STRENGTH: 0.215\nPH: 6.5\n"),
                                source_path("examples/2KZN.model1.kavo-pdb")});
    EXPECT_NE(msrb.err.find("note: charged medium: the net charge (-0.86 e) has the sign of the "
                            "medium's and the weighting is weak"),
              std::string::npos)
        << msrb.err;
}

std::string gunzip_text(const std::string& path) {
    gzFile f = gzopen(path.c_str(), "rb");
    std::string text;
    char buf[65536];
    int got = 0;
    while ((got = gzread(f, buf, sizeof buf)) > 0) text.append(buf, static_cast<size_t>(got));
    gzclose(f);
    return text;
}

double printed_r(const std::string& out) {
    const size_t at = out.find("corr r = ");
    return at == std::string::npos ? -2.0 : std::stod(out.substr(at + 9));
}

// An NMR ensemble: the spread of its 20 models finds ubiquitin's C-terminal
// tail; the plain run names it and prints its usual report, the trimmed run
// keeps r >= 0.90 on the bicelle couplings (list 501).
TEST(TrimFlexible, EnsembleSpreadOfUbiquitin) {
    const std::string mjb = structure("2MJB.pdb.gz");
    const auto plain = run_kavo({bicelle, list501, "--model=1", mjb});
    const auto model1 = run_kavo({bicelle, list501, source_path("examples/2MJB.model1.kavo-pdb")});
    EXPECT_EQ(plain.out, model1.out);
    const std::string found =
        "residues A:74-76 at the chain ends look flexible (CA spread of the 20 models above 1.0 A "
        "after superposition on their core)";
    EXPECT_NE(plain.err.find("note: " + found + "; --trim-flexible leaves them out of the model\n"),
              std::string::npos)
        << plain.err;
    const auto trimmed = run_kavo({bicelle, list501, "--model=1", "--trim-flexible", mjb});
    EXPECT_NE(trimmed.err.find("note: --trim-flexible: " + found + " and are left out\n"),
              std::string::npos)
        << trimmed.err;
    EXPECT_NE(trimmed.err.find("note: residues of the model: A:1-73 (73 of 76; left out: "
                               "A:74-76)"),
              std::string::npos);
    EXPECT_GE(printed_r(trimmed.out), 0.90);
    // The models of the mmCIF file give the same spread as those of the PDB file.
    const std::string tail =
        "residues A:74-76 at the chain ends look flexible (CA spread of the 10 models";
    for (const char* dz : {"1D3Z.pdb.gz", "1D3Z.cif.gz"}) {
        const auto r = run_kavo({bicelle, "--model=1", structure(dz)});
        EXPECT_NE(r.err.find(tail), std::string::npos) << dz << r.err;
    }
}

// One NMR model (2LTM, NFU1): the burial finds the disordered N-terminal tag;
// without it the steric prediction follows the PEG couplings (list cya-1).
TEST(TrimFlexible, BurialOfOneModel) {
    const std::string nfu1 = source_path("tests/data/couplings/2LTM.model1.kavo-pdb");
    const std::string peg = "-D" + source_path("tests/data/couplings/2LTM.cya-1.kavo-dc");
    const auto plain = run_kavo({bicelle, peg, nfu1});
    EXPECT_NE(plain.err.find("note: residues 1-10 at the chain ends look flexible (fewer CA atoms "
                             "within 10 A than the median residue (15.0), 6 or more in a row); "
                             "--trim-flexible leaves them out of the model\n"),
              std::string::npos)
        << plain.err;
    const auto trimmed = run_kavo({bicelle, peg, nfu1, "--trim-flexible"});
    EXPECT_LT(printed_r(plain.out), 0.6);
    EXPECT_GE(printed_r(trimmed.out), 0.85);
    // Nothing flexible: the option says so and changes nothing else.
    const std::string gb3 = source_path("examples/2OED.pdb");
    const auto gb3_plain = run_kavo({bicelle, gb3});
    const auto gb3_trim = run_kavo({bicelle, gb3, "--trim-flexible"});
    EXPECT_EQ(gb3_trim.out, gb3_plain.out);
    EXPECT_EQ(gb3_plain.err.find("flexible"), std::string::npos);
    EXPECT_NE(gb3_trim.err.find("note: --trim-flexible: no flexible chain end (fewer CA"),
              std::string::npos)
        << gb3_trim.err;
}

// A predicted model whose file says so: the confidence in its B-factor
// column decides, not the burial.
TEST(TrimFlexible, ConfidenceOfAPredictedModel) {
    kavo_test::TempDir dir("kavo_predicted");
    std::string lines;
    const std::string text = gunzip_text(structure("2MJB.model1.atoms.pdb.gz"));
    for (size_t at = 0; at < text.size();) {
        const size_t end = text.find('\n', at);
        std::string line = text.substr(at, end - at);
        at = end + 1;
        const int residue = std::stoi(line.substr(22, 4));
        line.replace(60, 6, residue >= 71 ? " 35.00" : " 92.00");
        lines += line + "\n";
    }
    const std::string predicted = (dir / "predicted.pdb").string();
    const std::string unmarked = (dir / "unmarked.pdb").string();
    std::ofstream(predicted) << "TITLE     STRUCTURE PREDICTION FOR UBIQUITIN\n" << lines;
    std::ofstream(unmarked) << lines;
    const auto p = run_kavo({bicelle, predicted});
    EXPECT_NE(p.err.find("note: residues A:71-76 at the chain ends look flexible (the predicted "
                         "model's confidence below 70); --trim-flexible leaves them out"),
              std::string::npos)
        << p.err;
    const auto u = run_kavo({bicelle, unmarked});
    EXPECT_EQ(u.err.find("look flexible"), std::string::npos) << u.err;
}

}  // namespace

// Runs with the charged-medium keys against the same runs without them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "e2e/run_kavo.h"
#include "support/temp_dir.h"

namespace {

using kavo_test::run_kavo;

// Runs the executable with parameter files written on the fly and compares charged-medium runs
// with steric ones. params() writes the keys to a temporary file and run() passes it on with a
// fixed structure and coupling file. The tests go from no effect (switched off, or no medium
// charge) through a changed prediction to agreement with measured couplings, and end with values
// that must be refused.
const std::string src = KAVO_SOURCE_DIR;
const std::string structure = src + "/examples/2MJB.model1.kavo-pdb";
const std::string couplings = src + "/examples/2MJB.tensor502.Nflip.kavo-dc";

// The directory is created on the first call and shared by the tests of the process. A repeated
// name overwrites the earlier file, which is fine because each run has finished by then. The
// unnamed stream closes at the end of its statement, so the text is on disk before the path is
// returned.
std::string params(const std::string& name, const std::string& text) {
    static const kavo_test::TempDir root("kavo_electro");
    const auto p = root / name;
    std::ofstream(p) << text;
    return p.string();
}

kavo_test::RunResult run(const std::string& name, const std::string& text) {
    return run_kavo({"-A" + params(name, text), "-D" + couplings, structure});
}

// Standard output from the simulation heading on (the banner is shared).
std::string report(const kavo_test::RunResult& r) { return r.out.substr(r.out.find("Simulation")); }

TEST(ElectrostaticRun, SwitchedOffOrUnchargedMediumIsTheStericRun) {
    for (const char* medium : {"1", "2"}) {
        SCOPED_TRACE(medium);
        const std::string base = std::string("ANISOTROPIC_MEDIUM: ") + medium + "\n";
        const auto steric = run("steric", base);
        ASSERT_EQ(steric.status, 0);
        const auto off = run("off", base + "ELECTROSTATIC: 0\nIONIC_STRENGTH: 0.3\nPH: 5\n");
        EXPECT_EQ(off.out, steric.out);
        // The two charged-medium keys are named as having no effect, first.
        const std::string unused =
            "has no effect without ELECTROSTATIC: 1 (the steric model alone)\n";
        const size_t ionic = off.err.find(":3: IONIC_STRENGTH: " + unused);
        const size_t ph = off.err.find(":4: PH: " + unused);
        ASSERT_NE(ionic, std::string::npos) << off.err;
        ASSERT_NE(ph, std::string::npos) << off.err;
        EXPECT_EQ(off.err.substr(ph + (":4: PH: " + unused).size()), steric.err);
        EXPECT_EQ(off.status, 0);
        const auto neutral = run("neutral", base + "ELECTROSTATIC: 1\nMEDIUM_CHARGE: 0\n");
        EXPECT_EQ(neutral.out, steric.out);
        // The one addition: the note with the net charge, last on standard error.
        ASSERT_EQ(neutral.err.rfind(steric.err, 0), 0u);
        const std::string note = neutral.err.substr(steric.err.size());
        EXPECT_EQ(note.rfind("note: electrostatics: net protein charge ", 0), 0u) << note;
        EXPECT_NE(note.find(" at pH 7.00 ("), std::string::npos) << note;
        EXPECT_EQ(note.back(), '\n');
    }
}

TEST(ElectrostaticRun, ChargedPhageChangesThePrediction) {
    const auto steric = run("p_steric", "ANISOTROPIC_MEDIUM: 2\n");
    const auto charged = run("p_charged", "ANISOTROPIC_MEDIUM: 2\nELECTROSTATIC: 1\n");
    ASSERT_EQ(charged.status, 0) << charged.err;
    EXPECT_NE(report(charged), report(steric));
    EXPECT_NE(charged.err.find("medium charge -4.1000 e/nm"), std::string::npos) << charged.err;
}

// The correlation on the N-H scale that the run prints, against the Pf1 couplings of the two
// calibration sets: the steric figures quoted when the weighting was asked for (0.41, -0.22),
// and with the defaults at least 0.8 with the sign of the measured tensor (the SVD fit's Da).
TEST(ElectrostaticRun, DefaultPhageFollowsThePf1Couplings) {
    struct Set {
        const char* structure;
        const char* couplings;
        const char* steric_r;
    };
    for (const Set& set : {Set{"2MJB.model1.kavo-pdb", "2MJB.tensor502.Nflip.kavo-dc", "0.41"},
                           Set{"2OED.pdb", "1P7E.mediumC.Nflip.kavo-dc", "-0.22"}}) {
        SCOPED_TRACE(set.structure);
        const auto go = [&](const char* name, const std::string& keys) {
            return run_kavo(
                {"-A" + params(name, "ANISOTROPIC_MEDIUM: 2\nLIPID_CONCENTRATION: 0.015\n" + keys),
                 "-D" + src + "/examples/" + set.couplings, src + "/examples/" + set.structure});
        };
        const auto number_after = [](const std::string& text, const std::string& key, size_t from) {
            const size_t at = text.find(key, from);
            EXPECT_NE(at, std::string::npos) << key;
            return at == std::string::npos ? std::string() : text.substr(at + key.size(), 8);
        };
        const auto steric = go("cal_steric", "");
        ASSERT_EQ(steric.status, 0) << steric.err;
        EXPECT_EQ(
            number_after(steric.out, "corr r = ", 0).substr(0, std::string(set.steric_r).size()),
            set.steric_r);
        const auto charged = go("cal_charged", "ELECTROSTATIC: 1\n");
        ASSERT_EQ(charged.status, 0) << charged.err;
        EXPECT_GE(std::stod(number_after(charged.out, "corr r = ", 0)), 0.80);
        const double da = std::stod(number_after(charged.out, "Da(NH) = ", 0));
        const double fit_da =
            std::stod(number_after(charged.out, "Da(NH) = ", charged.out.find("SVD")));
        EXPECT_LT(fit_da, 0.0);
        EXPECT_GT(da * fit_da, 0.0) << da << " " << fit_da;  // the measured sign
        // At the phage concentration of the calibration, the magnitude too.
        EXPECT_LE(da / fit_da, 2.0) << da << " " << fit_da;
        EXPECT_GE(da / fit_da, 0.5) << da << " " << fit_da;
    }
}

// Each line follows a valid ELECTROSTATIC: 1, so for "ELECTROSTATIC: 3" the key appears twice and
// the later value must still be refused.
TEST(ElectrostaticRun, AbsurdValuesAreRefused) {
    for (const char* line : {"IONIC_STRENGTH: -1\n", "PH: 14.2\n", "TEMPERATURE: 20\n",
                             "ELECTROSTATIC: 3\n", "MEDIUM_CHARGE: inf\n"}) {
        const auto r = run("bad", std::string("ELECTROSTATIC: 1\n") + line);
        EXPECT_EQ(r.status, 1) << line;
        EXPECT_NE(r.err.find("..."), std::string::npos) << line << r.err;
    }
}

}  // namespace

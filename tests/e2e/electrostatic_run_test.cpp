// Runs with the charged-medium keys against the same runs without them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "e2e/run_kavo.h"
#include "support/temp_dir.h"

namespace {

using kavo_test::run_kavo;

const std::string src = KAVO_SOURCE_DIR;
const std::string structure = src + "/examples/2MJB.model1.kavo-pdb";
const std::string couplings = src + "/examples/2MJB.tensor502.Nflip.kavo-dc";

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
        EXPECT_EQ(off.err, steric.err);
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
    EXPECT_NE(charged.err.find("medium charge -6.0000 e/nm"), std::string::npos) << charged.err;
}

TEST(ElectrostaticRun, AbsurdValuesAreRefused) {
    for (const char* line : {"IONIC_STRENGTH: -1\n", "PH: 14.2\n", "TEMPERATURE: 20\n",
                             "ELECTROSTATIC: 3\n", "MEDIUM_CHARGE: inf\n"}) {
        const auto r = run("bad", std::string("ELECTROSTATIC: 1\n") + line);
        EXPECT_EQ(r.status, 1) << line;
        EXPECT_NE(r.err.find("..."), std::string::npos) << line << r.err;
    }
}

} // namespace

// Whole runs of the bundled examples at 1, 2, 3 and 16 threads, and at 1, 3
// and 16 with the AVX2 paths switched off: standard output (the JSON
// included), standard error and exit status identical byte for byte, and
// identical to the run that leaves the thread count to the machine.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "e2e/run_kavo.h"
#include "support/temp_dir.h"

namespace {

using kavo_test::run_kavo;
using kavo_test::source_path;

// Plain pointers are enough here, as the fields are filled from string literals and constants that
// live as long as the program.
struct ThreadCase {
    const char* name;
    const char* params;     // parameter file text
    const char* couplings;  // under examples/, or "" for none
    const char* structure;  // under examples/ or bench/data/
};

// gtest finds this overload by argument type and uses it in listings and failure messages; without
// it the struct would be printed as raw bytes.
void PrintTo(const ThreadCase& c, std::ostream* os) { *os << c.name; }

class Threads : public testing::TestWithParam<ThreadCase> {};

// The first run has no --threads option and sets the reference; each variant then repeats the same
// command and must match it in status, both streams and JSON.
TEST_P(Threads, OutputDoesNotDependOnTheThreadCount) {
    const ThreadCase& c = GetParam();
    const kavo_test::TempDir dir(std::string("kavo_threads_") + c.name);
    const std::string params = (dir / "run.params").string();
    // The unnamed stream closes at the end of the statement, so the parameter file is complete
    // before the first run reads it.
    std::ofstream(params) << c.params;
    const std::string json = (dir / "run.json").string();
    std::vector<std::string> args = {"-A" + params, "--json=" + json};
    // Looks at the first character: an empty string starts with the terminating zero, and then no
    // -D option is added.
    if (*c.couplings) args.push_back("-D" + source_path(std::string("examples/") + c.couplings));
    args.push_back(source_path(c.structure));

    const auto base = run_kavo(args);
    // Read before the loop, because every variant writes its JSON to the same path.
    const std::string base_json = kavo_test::slurp(json);
    // A failed or cut-short reference would make equal failures count as a pass, so the run must
    // succeed and its output must reach the simulation section.
    ASSERT_EQ(base.status, 0) << base.err;
    ASSERT_NE(base.out.find("\nSimulation\n"), std::string::npos);
    struct Variant {
        const char* threads;
        // Ends in a space so that it can be put directly before other text, as in the label
        // "KAVO_DISABLE_AVX2=1 3 threads".
        const char* env;
    };
    for (const Variant v :
         {Variant{"1", ""}, Variant{"2", ""}, Variant{"3", ""}, Variant{"16", ""},
          Variant{"1", "KAVO_DISABLE_AVX2=1 "}, Variant{"3", "KAVO_DISABLE_AVX2=1 "},
          Variant{"16", "KAVO_DISABLE_AVX2=1 "}}) {
        std::vector<std::string> with = args;
        with.insert(with.begin(), std::string("--threads=") + v.threads);
        const auto r = run_kavo(with, "", {}, v.env);
        const std::string at = std::string(v.env) + v.threads + " threads";
        EXPECT_EQ(r.status, base.status) << at;
        // Written as a comparison inside EXPECT_TRUE so that a mismatch gives one short line and
        // not both complete outputs.
        EXPECT_TRUE(r.out == base.out) << "standard output differs: " << at;
        EXPECT_TRUE(r.err == base.err) << "standard error differs: " << at;
        EXPECT_TRUE(kavo_test::slurp(json) == base_json) << "JSON differs: " << at;
    }
}

// Finer sampling than the defaults spans several orientation blocks.
constexpr const char* rim_fine =
    "ANISOTROPIC_MEDIUM: 1\nLIPID_CONCENTRATION: 0.05\nBICELLE_PHAGE: 1.0\nPRINT_EIGEN: 2\n"
    "DIGIT_BETA: 36\nDIGIT_ALPHA: 72\nDIGIT_GAMMA: 72\n";
constexpr const char* charged_phage =
    "ANISOTROPIC_MEDIUM: 2\nLIPID_CONCENTRATION: 0.05\nELECTROSTATIC: 1\n";
// Differs from charged_bicelle_low_salt in the sign of the charge (-0.03 against 0.1) and has
// twice its ionic strength (0.02 against 0.01).
constexpr const char* charged_rim =
    "ANISOTROPIC_MEDIUM: 1\nBICELLE_PHAGE: 1.0\nELECTROSTATIC: 1\nMEDIUM_CHARGE: -0.03\n"
    "IONIC_STRENGTH: 0.02\n";
constexpr const char* charged_bicelle_low_salt =
    "ANISOTROPIC_MEDIUM: 1\nELECTROSTATIC: 1\nMEDIUM_CHARGE: 0.1\nIONIC_STRENGTH: 0.01\n";
// Same sampling as rim_fine, for the other medium, and used with the pentamer.
constexpr const char* phage_fine =
    "ANISOTROPIC_MEDIUM: 2\nLIPID_CONCENTRATION: 0.05\n"
    "DIGIT_BETA: 36\nDIGIT_ALPHA: 72\nDIGIT_GAMMA: 72\n";

// Structure paths are given from the source root, since they come from two directories; coupling
// names get "examples/" added in the test. The lambda uses the case name as the test name, so
// names must be unique and hold only letters, digits and underscores, as gtest requires.
INSTANTIATE_TEST_SUITE_P(
    Examples, Threads,
    testing::Values(ThreadCase{"bicelle", "ANISOTROPIC_MEDIUM: 1\nLIPID_CONCENTRATION: 0.05\n",
                               "2MJB.tensor501.Nflip.kavo-dc", "examples/2MJB.model1.kavo-pdb"},
                    ThreadCase{"phage", "ANISOTROPIC_MEDIUM: 2\nLIPID_CONCENTRATION: 0.05\n",
                               "2MJB.tensor502.Nflip.kavo-dc", "examples/2MJB.model1.kavo-pdb"},
                    ThreadCase{"gb3_bicelle", "ANISOTROPIC_MEDIUM: 1\nLIPID_CONCENTRATION: 0.1\n",
                               "1P7E.mediumA.Nflip.kavo-dc", "examples/2OED.pdb"},
                    ThreadCase{"rim_fine", rim_fine, "2MJB.tensor501.Nflip.kavo-dc",
                               "examples/2MJB.model1.kavo-pdb"},
                    ThreadCase{"pentamer_phage_fine", phage_fine, "",
                               "bench/data/1ZLL.pentamer.kavo-pdb"},
                    ThreadCase{"charged_phage", charged_phage, "2MJB.tensor502.Nflip.kavo-dc",
                               "examples/2MJB.model1.kavo-pdb"},
                    ThreadCase{"charged_rim", charged_rim, "2MJB.tensor501.Nflip.kavo-dc",
                               "examples/2MJB.model1.kavo-pdb"},
                    ThreadCase{"charged_bicelle_pentamer", charged_bicelle_low_salt, "",
                               "bench/data/1ZLL.pentamer.kavo-pdb"}),
    [](const testing::TestParamInfo<ThreadCase>& p) { return std::string(p.param.name); });

}  // namespace

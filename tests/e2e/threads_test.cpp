// Whole runs of the bundled examples at 1, 2, 3 and 16 threads: standard
// output, standard error and exit status identical byte for byte, and
// identical to the run that leaves the thread count to the machine.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "e2e/run_kavo.h"

namespace {

using kavo_test::run_kavo;
using kavo_test::source_path;

struct ThreadCase {
    const char* name;
    const char* params;     // parameter file text
    const char* couplings;  // under examples/, or "" for none
    const char* structure;  // under examples/ or bench/data/
};

void PrintTo(const ThreadCase& c, std::ostream* os) { *os << c.name; }

class Threads : public testing::TestWithParam<ThreadCase> {};

TEST_P(Threads, OutputDoesNotDependOnTheThreadCount) {
    const ThreadCase& c = GetParam();
    const auto dir = std::filesystem::temp_directory_path() /
                     ("kavo_threads_" + std::to_string(getpid()) + "_" + c.name);
    std::filesystem::create_directories(dir);
    const std::string params = (dir / "run.params").string();
    std::ofstream(params) << c.params;
    std::vector<std::string> args = {"-A" + params};
    if (*c.couplings) args.push_back("-D" + source_path(std::string("examples/") + c.couplings));
    args.push_back(source_path(c.structure));

    const auto base = run_kavo(args);
    ASSERT_EQ(base.status, 0) << base.err;
    ASSERT_NE(base.out.find("\nSimulation\n"), std::string::npos);
    for (const char* threads : {"1", "2", "3", "16"}) {
        std::vector<std::string> with = args;
        with.insert(with.begin(), std::string("--threads=") + threads);
        const auto r = run_kavo(with);
        EXPECT_EQ(r.status, base.status) << threads << " threads";
        EXPECT_TRUE(r.out == base.out) << "standard output differs at " << threads << " threads";
        EXPECT_TRUE(r.err == base.err) << "standard error differs at " << threads << " threads";
    }
    std::filesystem::remove_all(dir);
}

// Finer sampling than the defaults spans several orientation blocks.
constexpr const char* rim_fine =
    "ANISOTROPIC_MEDIUM: 1\nLIPID_CONCENTRATION: 0.05\nBICELLE_PHAGE: 1.0\nPRINT_EIGEN: 2\n"
    "DIGIT_BETA: 36\nDIGIT_ALPHA: 72\nDIGIT_GAMMA: 72\n";
constexpr const char* phage_fine =
    "ANISOTROPIC_MEDIUM: 2\nLIPID_CONCENTRATION: 0.05\n"
    "DIGIT_BETA: 36\nDIGIT_ALPHA: 72\nDIGIT_GAMMA: 72\n";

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
                               "bench/data/1ZLL.pentamer.kavo-pdb"}),
    [](const testing::TestParamInfo<ThreadCase>& p) { return std::string(p.param.name); });

}  // namespace

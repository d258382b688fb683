// Whole runs on real proteins compared line by line with reference reports.
// The reference reports under tests/oracle/out were computed by the
// independent reimplementation in tests/oracle, not by this program.
#include <gtest/gtest.h>

#include <ostream>

#include <sstream>
#include <string>
#include <vector>

#include "e2e/run_kavo.h"
#include "support/temp_dir.h"

namespace {

using kavo_test::run_kavo;
using kavo_test::slurp;
using kavo_test::source_path;

struct Golden {
    const char* name;
    const char* couplings;
    const char* structure;
};

// Test names and failure messages show the row by its name.
void PrintTo(const Golden& row, std::ostream* os) { *os << row.name; }

class GoldenRun : public testing::TestWithParam<Golden> {};

std::vector<std::string> lines_of(const std::string& s) {
    std::vector<std::string> out;
    std::istringstream in(s);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

TEST_P(GoldenRun, MatchesTheReferenceReport) {
    const Golden& g = GetParam();
    const std::string base = source_path(std::string("tests/oracle/out/") + g.name);
    const auto r = run_kavo({"-A" + base + ".params",
                             "-D" + source_path(std::string("examples/") + g.couplings),
                             source_path(std::string("examples/") + g.structure)});
    ASSERT_EQ(r.status, 0) << r.err;
    const size_t at = r.out.find("\nSimulation\n");
    ASSERT_NE(at, std::string::npos);
    const auto got = lines_of(r.out.substr(at));
    const auto want = lines_of(slurp(base + ".txt"));
    for (size_t i = 0; i < std::min(got.size(), want.size()); ++i)
        ASSERT_EQ(got[i], want[i]) << "first difference at report line " << i + 1;
    EXPECT_EQ(got.size(), want.size());
    EXPECT_EQ(r.out.substr(at), slurp(base + ".txt"));
}

// The same run at 1, 3 and 16 threads, with and without the AVX2 paths
// (KAVO_DISABLE_AVX2=1): every byte of both streams and of the JSON.
TEST_P(GoldenRun, SameBitsAtEveryThreadCountWithAndWithoutAvx2) {
    const Golden& g = GetParam();
    const std::string base = source_path(std::string("tests/oracle/out/") + g.name);
    const kavo_test::TempDir dir("kavo_golden_bits");
    const std::string json = (dir / "run.json").string();
    const std::vector<std::string> args = {
        "--json=" + json, "-A" + base + ".params",
        "-D" + source_path(std::string("examples/") + g.couplings),
        source_path(std::string("examples/") + g.structure)};
    const auto first = run_kavo(args);
    ASSERT_EQ(first.status, 0) << first.err;
    const std::string first_json = slurp(json);
    for (const char* env : {"", "KAVO_DISABLE_AVX2=1 "})
        for (const char* threads : {"1", "3", "16"}) {
            std::vector<std::string> with = args;
            with.insert(with.begin(), std::string("--threads=") + threads);
            const auto r = run_kavo(with, "", {}, env);
            EXPECT_EQ(r.status, 0) << env << threads;
            EXPECT_TRUE(r.out == first.out) << "standard output differs: " << env << threads;
            EXPECT_TRUE(r.err == first.err) << "standard error differs: " << env << threads;
            EXPECT_TRUE(slurp(json) == first_json) << "JSON differs: " << env << threads;
        }
}

INSTANTIATE_TEST_SUITE_P(
    Proteins, GoldenRun,
    testing::Values(Golden{"bicelle", "2MJB.tensor501.Nflip.kavo-dc", "2MJB.model1.kavo-pdb"},
                    Golden{"bicelle_rim", "2MJB.tensor501.Nflip.kavo-dc", "2MJB.model1.kavo-pdb"},
                    Golden{"phage", "2MJB.tensor502.Nflip.kavo-dc", "2MJB.model1.kavo-pdb"},
                    Golden{"phage_fine", "2MJB.tensor502.Nflip.kavo-dc", "2MJB.model1.kavo-pdb"},
                    // GB3 read from the PDB archive file, chain identifiers included.
                    Golden{"gb3_bicelle", "1P7E.mediumA.Nflip.kavo-dc", "2OED.pdb"}),
    [](const testing::TestParamInfo<Golden>& p) { return std::string(p.param.name); });

}  // namespace

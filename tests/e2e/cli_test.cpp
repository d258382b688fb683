/*
 * Runs the program through run_kavo with chosen arguments, standard input and shell prefix, and
 * judges it from outside by exit status, standard output and standard error. The calls range from
 * wrong ones, which must end with status 1 and an exact message, to complete runs whose report is
 * searched for its sections. Tests that need files write them into a TempDir of their own, so no
 * test depends on another having run. Many messages are compared literally, so rewording them in
 * the program breaks tests here.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "core/version.h"
#include "e2e/run_kavo.h"
#include "support/temp_dir.h"

namespace {

using kavo_test::banner;
using kavo_test::run_kavo;
using kavo_test::source_path;

const std::string usage_tail = "\n==================================================\n\n";

TEST(CommandLine, NoArgumentsPrintsBannerAndUsage) {
    const auto r = run_kavo({});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out.substr(0, banner().size()), banner());
    EXPECT_EQ(r.out.substr(r.out.size() - usage_tail.size()), usage_tail);
    EXPECT_EQ(r.err, "run-time error...\n\n\n...now exiting to system...\n");
}

TEST(CommandLine, WrongCallsEndWithStatusOne) {
    struct Case {
        // Must not be empty: args[0] labels the failure messages below.
        std::vector<std::string> args;
        std::string err;
        bool usage;
    };
    const std::string pdb = source_path("examples/2MJB.model1.kavo-pdb");
    const std::string usage_err = "run-time error...\n\n\n...now exiting to system...\n";
    // The value of a short option is attached to its letter: "-D" followed by a separate word
    // means an empty file name, hence the '' in the message. A short option after the structure
    // file, or a second structure file, gives the usage text instead.
    const Case cases[] = {
        {{"-x", "foo"}, "\n\nrun-time error:   bad option: -x\nexiting to system...\n", false},
        {{"-D", "couplings.txt"},
         "\n\nrun-time error:   unable to open file ''\nexiting to system...\n",
         false},
        {{pdb, "-Dcouplings.txt"}, usage_err, true},
        {{pdb, pdb}, usage_err, true},
        {{"/no/such/file.pdb"},
         "run-time errror...\n'/no/such/file.pdb' - There is no such file!\n"
         "...now exiting to system...\n",
         false},
    };
    for (const auto& c : cases) {
        // The input answers the prompts for medium and concentration, which appear when no -A file
        // is given.
        const auto r = run_kavo(c.args, "1\n0.05\n");
        EXPECT_EQ(r.status, 1) << c.args[0];
        EXPECT_EQ(kavo_test::without_notes(r.err), c.err) << c.args[0];
        EXPECT_EQ(r.out.substr(0, banner().size()), banner());
        // Compared with the flag, so the usage text must also be absent where the case has its own
        // message.
        EXPECT_EQ(r.out.find("KAVO is a program") != std::string::npos, c.usage) << c.args[0];
    }
}

// The -O file is the only file a run creates or changes.
TEST(CommandLine, OutputOptionLeavesAnEmptyFileAndNothingElse) {
    const kavo_test::TempDir scratch("kavo_cli_o");
    const std::filesystem::path& dir = scratch.path();
    // Filled beforehand, so that a size of 0 afterwards shows the run truncated the file. The
    // relative name in -O leads here because dir is handed to run_kavo as well.
    const auto o = dir / "report.txt";
    { std::ofstream(o) << "previous"; }
    const auto r = run_kavo({"-Oreport.txt", "-A" + source_path("examples/bicelle.params"),
                             "-D" + source_path("examples/2MJB.tensor501.Nflip.kavo-dc"),
                             source_path("examples/2MJB.model1.kavo-pdb")},
                            "", dir);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("\nSimulation\n==========\n"), std::string::npos);
    EXPECT_NE(r.out.find("\n\nSVD\n===\n"), std::string::npos);
    EXPECT_EQ(std::filesystem::file_size(o), 0u);
    int entries = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir)) ++entries;
    EXPECT_EQ(entries, 1);
}

TEST(CommandLine, PromptsWithoutParameterFile) {
    const auto r = run_kavo({source_path("examples/2MJB.model1.kavo-pdb")}, "2\n0.05\n");
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string prompts =
        "bicelle (1) or phage (2): total lipid/phage concentration [g/ml]: ";
    // Both prompts stand on one line straight after the banner, since piped answers are not
    // echoed.
    EXPECT_EQ(r.out.substr(kavo_test::banner().size(), prompts.size()), prompts);
    EXPECT_NE(r.out.find("\nSimulation\n"), std::string::npos);
    EXPECT_EQ(r.out.find("Comparison"), std::string::npos);
}

// The fit needs six measured couplings for the five unknowns; couplings of
// 1000 Hz or more are only predicted and do not count.
TEST(CommandLine, SvdSectionNeedsSixMeasuredCouplings) {
    const kavo_test::TempDir scratch("kavo_cli_svd");
    const std::filesystem::path& dir = scratch.path();
    const std::string five = "2 15.524 0\n3 -10.521 0\n4 -9.648 0\n5 -6.08 0\n6 -3.85 0\n";
    struct Case {
        std::string couplings;
        // The first two files hold five usable couplings, as the 1000.0 of the second does not
        // count; 3.40 makes the sixth and brings the fit.
        bool svd;
    } cases[] = {{five, false}, {five + "7 1000.0 0\n", false}, {five + "7 3.40 0\n", true}};
    for (const auto& c : cases) {
        { std::ofstream(dir / "dc") << c.couplings; }
        const auto r =
            run_kavo({"-A" + source_path("examples/bicelle.params"), "-D" + (dir / "dc").string(),
                      source_path("examples/2MJB.model1.kavo-pdb")});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out.find("\n\nSVD\n===\n# of DC: 6\n") != std::string::npos, c.svd);
        // Tells none, one and several apart: if the first and the last occurrence are at the same
        // position there is just one, and 2 stands for two or more.
        const size_t comparisons =
            r.out.find("Comparison of predicted") == std::string::npos                        ? 0
            : r.out.rfind("Comparison of predicted") == r.out.find("Comparison of predicted") ? 1
                                                                                              : 2;
        // The prediction is compared in each case; the fit adds a comparison of its own.
        EXPECT_EQ(comparisons, c.svd ? 2u : 1u);
    }
}

// An endless structure file (short lines from a pipe, within the input
// limit) exhausts the memory it may use: a message and status 1, not an
// abort.
TEST(CommandLine, ExhaustedMemoryEndsWithAMessage) {
    if (kavo_test::sanitized_build) GTEST_SKIP() << "a sanitizer's shadow memory exceeds the limit";
    const kavo_test::TempDir scratch("kavo_cli_memory");
    const std::string fifo = (scratch / "endless.pdb").string();
    // Fatal on failure, because without the fifo the redirection of yes below would create a
    // regular file and fill the disk.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // The limit is set in the shell before the program starts, so the program inherits it; the
    // unit is KiB, about 1 GB here. The writer runs in the background since opening a fifo for
    // writing blocks until a reader opens it, and it ends by a broken pipe once the reader is
    // gone.
    const auto r = run_kavo({"-A" + source_path("examples/bicelle.params"), fifo}, "", {},
                            "ulimit -v 1000000; (yes >" + kavo_test::quote(fifo) + " &); ");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "run-time error...\nNot enough memory ...\n...now exiting to system...\n");
}

}  // namespace

namespace {

TEST(CommandLine, HelpAndVersionPrintAndExitZero) {
    const auto help = run_kavo({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.err, "");
    // rfind with position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(help.out.rfind("\n=================================================="
                             "\nKAVO is a program",
                             0),
              0u);
    EXPECT_NE(help.out.find(usage_tail + "Long options (anywhere on the command line):\n  --help "),
              std::string::npos);
    // --version wins even behind a structure file: the version line is the whole output.
    const auto version = run_kavo({source_path("examples/2OED.pdb"), "--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, std::string("kavo ") + kavo::kavo_version + "\n");
    EXPECT_EQ(version.err, "");
}

TEST(CommandLine, UnknownLongOptionEndsBeforeTheBanner) {
    const auto r = run_kavo({"-A" + source_path("examples/bicelle.params"), "--no-such",
                             source_path("examples/2OED.pdb")});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    // Only the start is compared, so the list of accepted options can grow without touching this
    // test.
    EXPECT_EQ(r.err.rfind("kavo: unknown option --no-such; accepted are --help, ", 0), 0u) << r.err;
}

}  // namespace

/*
 * Checks the start of a run on the command line: the banner, the reading of short flags and the
 * usage text. read_flags opens the files named by the flags, stores them in OptionState and
 * returns how many options it read before the first plain argument. Problems arrive as Fatal
 * exceptions whose whole text is compared, blank lines included.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "cli/options.h"
#include "core/error.h"
#include "support/argv.h"
#include "support/temp_dir.h"

namespace kavo {
namespace {

// 1 + 1 + 66 + 1 = 69 columns; the name line below reaches the same width with 2 + 13 + 4 + 49 +
// 1.
std::string border() { return " *" + std::string(66, '-') + "*"; }

TEST(Banner, FourPiecesOfSixtyNineColumns) {
    testing::internal::CaptureStdout();
    legal_notice();
    std::fflush(stdout);
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string name = " |" + std::string(13, ' ') + "KAVO" + std::string(49, ' ') + "|";
    ASSERT_EQ(border().size(), 69u);
    ASSERT_EQ(name.size(), 69u);
    EXPECT_EQ(out, "\n\n" + border() + "\n" + name + "\n" + border() + "\n\n\n\n");
}

using kavo_test::Argv;

// Returns "" when the flags are accepted. The const_cast is there because read_flags takes a
// char** while the pointers of a const Argv are const.
std::string fatal_text(const Argv& a) {
    OptionState options;
    try {
        read_flags(a.argc(), const_cast<char**>(a.ptrs.data()), options);
    } catch (const Fatal& e) {
        EXPECT_EQ(e.stream(), Stream::err);
        return e.text();
    }
    return "";
}

TEST(ReadFlags, BadOptionsRepeatTheWholeArgument) {
    EXPECT_EQ(fatal_text(Argv({"kavo", "-x", "foo"})),
              "\n\nrun-time error:   bad option: -x\nexiting to system...\n");
    // Flags are matched with their case: -d is unknown although -D exists, and the message shows
    // the file name attached to it.
    EXPECT_EQ(fatal_text(Argv({"kavo", "-dcouplings.txt", "p.pdb"})),
              "\n\nrun-time error:   bad option: -dcouplings.txt\nexiting to system...\n");
    EXPECT_EQ(fatal_text(Argv({"kavo", "-", "p.pdb"})),
              "\n\nrun-time error:   bad option: -\nexiting to system...\n");
}

TEST(ReadFlags, OpenFailureTexts) {
    // -D written apart from its file name is an empty name.
    EXPECT_EQ(fatal_text(Argv({"kavo", "-D", "couplings.txt", "p.pdb"})),
              "\n\nrun-time error:   unable to open file ''\nexiting to system...\n");
    EXPECT_EQ(fatal_text(Argv({"kavo", "-A/nonexistent/params", "p.pdb"})),
              "\n\nnrun-time error:   unable to open file '/nonexistent/params'\n"
              "exiting to system...\n");
}

// On Linux, opening a folder for reading succeeds and fails only at the first read, so -D and -A
// need a check of their own. For -O the open for writing fails by itself.
TEST(ReadFlags, ADirectoryIsNoOptionFile) {
    const auto dir = std::filesystem::temp_directory_path().string();
    EXPECT_EQ(fatal_text(Argv({"kavo", "-D" + dir, "p.pdb"})),
              "\n\nrun-time error:   unable to open file '" + dir + "'\nexiting to system...\n");
    EXPECT_EQ(fatal_text(Argv({"kavo", "-A" + dir, "p.pdb"})),
              "\n\nnrun-time error:   unable to open file '" + dir + "'\nexiting to system...\n");
    EXPECT_EQ(fatal_text(Argv({"kavo", "-O" + dir, "p.pdb"})),
              "\n\nrun-time error:   unable to open file '" + dir + "'\nexiting to system...\n");
}

TEST(ReadFlags, CountsOptionsAndStopsAtFirstPlainArgument) {
    const kavo_test::TempDir scratch("kavo_options_test");
    const std::filesystem::path& dir = scratch.path();
    const std::string par = (dir / "params").string();
    const std::string out = (dir / "out").string();
    { std::ofstream(par) << "GRID_SPACING: 1\n"; }
    { std::ofstream(out) << "old content"; }
    // Three options count, the repeated -A included. Reading stops at p.pdb, so -Dmissing is never
    // opened; it would otherwise end in an error.
    Argv a({"kavo", "-A" + par, "-O" + out, "-A" + par, "p.pdb", "-Dmissing"});
    OptionState options;
    EXPECT_EQ(read_flags(a.argc(), a.ptrs.data(), options), 3);
    // Set to 1 although -A was given twice: the entry marks presence and does not count.
    EXPECT_EQ(options.flags[1], 1);
    EXPECT_EQ(options.flags[2], 1);
    EXPECT_EQ(options.flags[3], 0);
    EXPECT_TRUE(options.files[1] && options.files[2]);
    // Closes the output file before its size is taken. The old content written above is what makes
    // a size of 0 meaningful.
    options.files[2].reset();
    EXPECT_EQ(std::filesystem::file_size(out), 0u);  // -O empties its file
}

// Stands in for the error exit. Throwing means control does not return to Aufruf_Check, and the
// prefix shows that the call came through this callback.
void record_error(const std::string& text) { throw Fatal("error_out:" + text); }

TEST(AufrufCheck, UsageOnlyWhenCountDiffers) {
    testing::internal::CaptureStdout();
    // With equal counts a call of the callback would throw and fail the test, so this covers both
    // the silence and the normal return.
    Aufruf_Check(2, 2, record_error);
    std::fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");

    testing::internal::CaptureStdout();
    std::string err;
    try {
        Aufruf_Check(2, 1, record_error);
    } catch (const Fatal& e) {
        err = e.text();
    }
    std::fflush(stdout);
    const std::string usage = testing::internal::GetCapturedStdout();
    EXPECT_EQ(err, "error_out:\n");
    const std::string eq50(50, '=');
    // The frame is cut out by length: 1 + 50 + 1 = 52 characters at the start and, with one more
    // line end, 53 at the end.
    EXPECT_EQ(usage.substr(0, 52), "\n" + eq50 + "\n");
    EXPECT_NE(usage.find("   Usage:   KAVO -A[configuration file] -D[measured dipolar "
                         "coupling-file] [pdb-file]\n"),
              std::string::npos);
    EXPECT_EQ(usage.substr(usage.size() - 53), "\n" + eq50 + "\n\n");
}

}  // namespace
}  // namespace kavo

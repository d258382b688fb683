/*
 * Checks how a text of measured dipolar couplings becomes a Couplings table, which texts end the
 * run, how many records fit, and that the constant tables of the coupling types agree with each
 * other. The texts go through read_couplings, which writes them to a scratch file and passes the
 * open file to reading_DCfile. That function returns the record count and fills arrays that start
 * at index 1. Fatal cases compare the whole message caught by fatal_text.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>

#include "core/file.h"
#include "input/coupling_types.h"
#include "input/dc_reader.h"
#include "input/input_test_util.h"

namespace kavo {
namespace {

using testing_input::fatal_text;
using testing_input::ScratchFile;

// Runs the reader on a file with this content, as after "-D<file>".
int read_couplings(const std::string& content, Couplings& c) {
    // The scratch file is declared before the handle, so the handle is destroyed first and the
    // file is closed before its directory is removed.
    ScratchFile file(content, "couplings.txt");
    FilePtr f(std::fopen(file.path().c_str(), "r"));
    return reading_DCfile(f.get(), c);
}

TEST(ReadingDCfile, WithoutFileNothingIsRead) {
    Couplings c;
    // The record pushed here must be gone afterwards: the reader empties the table even when there
    // is no file.
    c.push(1, 2.0, 0);
    EXPECT_EQ(reading_DCfile(nullptr, c), 0);
    EXPECT_EQ(c.n(), 0);
}

TEST(ReadingDCfile, RecordsAreStoredAsWritten) {
    Couplings c;
    // The lines vary in tabs, leading blanks, exponent and sign, carry text after the third field,
    // run past 300 characters, and end without a line feed. None of this may change what is
    // stored.
    const int n = read_couplings(
        "12 -8.5 0\n"
        "13 999.99 1\n"
        "14\t1000 2\n"
        "  15 -2000 3 and anything after the third field\n"
        "16 1e1 4 " +
            std::string(300, 'x') +
            "\n"
            "17 +2.25 5",
        c);
    ASSERT_EQ(n, 6);
    ASSERT_EQ(c.n(), 6);
    const int residue[] = {12, 13, 14, 15, 16, 17};
    const double dc[] = {-8.5, 999.99, 1000.0, -2000.0, 10.0, 2.25};
    for (int k = 1; k <= 6; ++k) {
        EXPECT_EQ(c.residue[k], residue[k - 1]);
        EXPECT_EQ(c.dc[k], dc[k - 1]);
        EXPECT_EQ(c.dcmax[k], k - 1);
        EXPECT_EQ(c.has_vector[k], 0);
    }
}

TEST(ReadingDCfile, EmptyFileGivesNoRecords) {
    Couplings c;
    EXPECT_EQ(read_couplings("", c), 0);
    EXPECT_EQ(c.n(), 0);
}

TEST(ReadingDCfile, WrongFormatEndsTheRun) {
    struct Case {
        // The line is the text the message echoes, with its line end if it has one.
        std::string content, line;
    };
    // Types outside 0 to 5, non-finite values and missing fields are refused. Where a good record
    // comes first, the echo holds the bad line alone, and the line with 150 blanks shows that it
    // is not cut short.
    const Case cases[] = {
        {"12 -8.5 0\n\n", "\n"},  // an empty last line
        {"12 abc 0\n", "12 abc 0\n"},
        {"12 1.0\n13 1.0 0\n", "12 1.0\n"},
        {"# comment\n", "# comment\n"},
        {"12 1.0 6\n", "12 1.0 6\n"},
        {"12 1.0 -1\n", "12 1.0 -1\n"},
        {"12 nan 0\n", "12 nan 0\n"},
        {"1 2 0\n12 -inf 0", "12 -inf 0"},
        {"1 2 0\n" + std::string(150, ' ') + "12\n", std::string(150, ' ') + "12\n"},
    };
    for (const Case& t : cases) {
        Couplings c;
        EXPECT_EQ(fatal_text([&] { read_couplings(t.content, c); }),
                  "Error: Input data in file with measured dipolar couplings have wrong format\n"
                  "Line:" +
                      t.line)
            << t.content;
    }
}

std::string many_lines(int n) {
    std::ostringstream s;
    for (int i = 1; i <= n; ++i) s << i << " " << i * 0.5 << " " << i % 5 << "\n";
    return s.str();
}

TEST(ReadingDCfile, AtMost4998Records) {
    Couplings c;
    EXPECT_EQ(read_couplings(many_lines(4998), c), 4998);
    EXPECT_EQ(c.residue[4998], 4998);
    EXPECT_EQ(c.dc[4998], 2499.0);
    const std::string too_many =
        "run-time error...\nToo many measured dipolar couplings ...\n...now exiting to system...\n";
    EXPECT_EQ(fatal_text([&] { read_couplings(many_lines(4999), c); }), too_many);
    // Reading stops at the 4999th record, before a bad line behind it.
    EXPECT_EQ(fatal_text([&] { read_couplings(many_lines(4999) + "bad\n", c); }), too_many);
}

TEST(CouplingTypes, TablesAreConsistent) {
    // 1/r^3 of the listed distances, and the ratio to the N-H coupling.
    const double r[no_dc_types] = {1.042, 1.119, 1.525, 1.329, 2.069, 2.300};
    // For type 0 the ratio is 1, which is why N-H values are left unchanged by the scaling.
    for (int t = 0; t < no_dc_types; ++t) {
        EXPECT_NEAR(radiusInCubeDCTypes[t], 1.0 / (r[t] * r[t] * r[t]), 1e-15) << t;
        EXPECT_NEAR(
            dcNORMFACTORS[t],
            maxDIPCOUP[0] * radiusInCubeDCTypes[0] / (maxDIPCOUP[t] * radiusInCubeDCTypes[t]),
            1e-15)
            << t;
    }
    EXPECT_NEAR(maxDIPCOUP[0] * radiusInCubeDCTypes[0], 21523.11, 0.005);
    // Types 1 and 4 share the same maximum coupling and differ through their distances, 1.119 and
    // 2.069.
    EXPECT_EQ(maxDIPCOUP[1], maxDIPCOUP[4]);
}

}  // namespace
}  // namespace kavo

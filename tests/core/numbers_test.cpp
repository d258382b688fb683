// The number parser against the C library's own scanf on the same text
// (where scanf's behaviour is defined): the same numbers, the same number of
// conversions and the same place in the text afterwards, also after a failed
// match. Out-of-range integers, where scanf has no defined result, saturate.
#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include "core/file.h"
#include "core/numbers.h"

namespace kavo {
namespace {

// What one fscanf call returned and how far it read. got is 1 after a conversion, 0 after a failed
// match and EOF when the text ended before anything could be matched; the tests map these three
// onto ok, mismatch and end.
struct Scanf {
    int got;
    long pos;  // where the stream stands afterwards
};

// fscanf "%lf" or "%d" on a memory stream over `text`.
Scanf c_library(const std::string& text, double& value) {
    // fmemopen takes a writable buffer, so it gets a copy. The size leaves out the closing NUL, so
    // the stream ends exactly where the text does.
    std::string buf = text;
    FilePtr f(fmemopen(buf.data(), buf.size(), "r"));
    // fmemopen may refuse a buffer of size zero, so empty text never reaches fscanf or ftell: its
    // result is set by hand to EOF at position 0.
    const int got = buf.empty() ? EOF : std::fscanf(f.get(), "%lf", &value);
    return {got, buf.empty() ? 0 : std::ftell(f.get())};
}
// The type of the target picks the overload and with it the format, so a test chooses "%d" simply
// by passing an int.
Scanf c_library(const std::string& text, int& value) {
    std::string buf = text;
    FilePtr f(fmemopen(buf.data(), buf.size(), "r"));
    const int got = buf.empty() ? EOF : std::fscanf(f.get(), "%d", &value);
    return {got, buf.empty() ? 0 : std::ftell(f.get())};
}

// Mostly texts that break off or change course inside a number: an exponent without digits, a bare
// sign or point, a hex prefix with nothing valid after it, half-spelled inf and nan, and values
// too large or too small for a double.
const char* const double_cases[] = {
    "1.5",
    "  -2.25e3 x",
    "5.2100-18.9040",
    "1e",
    "1e+",
    "1e-5-3",
    ".5",
    ".",
    "-",
    "+",
    "- 1",
    "abc",
    "0x1p3",
    "0x",
    "0x.8",
    "0xg",
    "inf",
    "-infinity",
    "infinit",
    "inx",
    "nan",
    "NaN(1)",
    "nax",
    "1.2.3",
    "00012",
    "0",
    "0.",
    "1e400",
    "-1e400",
    "1e-400",
    "3.",
    "+.e1",
    "12e3e4",
    "\t\n 7",
    "",
    "   ",
    "9999999999999999999999",
    "1,5",
    "0e",
    "0xp1",
    "0X1P-2q",
};

TEST(TextScanner, DoublesAsTheCLibraryReadsThem) {
    for (const char* text : double_cases) {
        SCOPED_TRACE(std::string("'") + text + "'");
        double want = -7.0;
        const Scanf c = c_library(text, want);
        TextScanner s(text);
        double got = -7.0;
        const TextScanner::Result r = s.scan_double(got);
        // With ok tied to 1 and end tied to EOF, mismatch is left for 0. "abc" must be a mismatch,
        // while "" and blanks alone must be the end.
        EXPECT_EQ(r == TextScanner::Result::ok, c.got == 1);
        EXPECT_EQ(r == TextScanner::Result::end, c.got == EOF);
        // Compared after failures too, since a caller goes on reading from there. In
        // "5.2100-18.9040" the scan stops at the second number's minus, position 6.
        EXPECT_EQ(static_cast<long>(s.pos()), c.pos);
        if (c.got == 1) {
            // NaN is unequal even to itself, so it needs its own check. Other values must match
            // exactly, without a tolerance; infinities compare equal as well.
            if (std::isnan(want))
                EXPECT_TRUE(std::isnan(got));
            else
                EXPECT_EQ(got, want);
        }
    }
}

TEST(TextScanner, IntegersAsTheCLibraryReadsThem) {
    // Each number here fits an int, because scanf's result is undefined beyond that. The two
    // extreme values are included; "12.5" must stop at position 2 and "1-2" at position 1.
    for (const char* text : {"12", "  -34x", "+5", "-", "+ 5", "x", "", "  ", "007", "12.5", "-0",
                             "2147483647", "-2147483648", "1-2"}) {
        SCOPED_TRACE(std::string("'") + text + "'");
        int want = -7;
        const Scanf c = c_library(text, want);
        TextScanner s(text);
        int got = -7;
        const TextScanner::Result r = s.scan_int(got);
        EXPECT_EQ(r == TextScanner::Result::ok, c.got == 1);
        EXPECT_EQ(r == TextScanner::Result::end, c.got == EOF);
        EXPECT_EQ(static_cast<long>(s.pos()), c.pos);
        if (c.got == 1) {
            EXPECT_EQ(got, want);
        }
    }
}

// An integer that is too large still counts as ok and takes the nearest limit. The position shows
// that the whole run of digits is used up: the third text stops at 26, before the blank, and not
// at the digit where the overflow began.
TEST(TextScanner, IntegersBeyondIntSaturate) {
    struct Case {
        const char* text;
        int value;
        std::size_t pos;
    } cases[] = {{"2147483648", INT_MAX, 10},
                 {"-2147483649", INT_MIN, 11},
                 {"99999999999999999999999999 1", INT_MAX, 26},
                 {"-99999999999999999999999999", INT_MIN, 27}};
    for (const Case& c : cases) {
        TextScanner s(c.text);
        int v = 0;
        EXPECT_EQ(s.scan_int(v), TextScanner::Result::ok) << c.text;
        EXPECT_EQ(v, c.value) << c.text;
        EXPECT_EQ(s.pos(), c.pos) << c.text;
    }
}

TEST(TextScanner, WordsRunToWhiteSpace) {
    // The explicit length 13 is needed because a plain C string would end at the embedded NUL.
    const std::string text = std::string("  ATOM\t1\0x  \n", 13);
    TextScanner s(text);
    // a and b are offsets into the text, from the first character of the word to one past its
    // last: 2 and 6 for "ATOM", then 7 and 10.
    std::size_t a = 0, b = 0;
    ASSERT_EQ(s.scan_word(a, b), TextScanner::Result::ok);
    EXPECT_EQ(text.substr(a, b - a), "ATOM");
    ASSERT_EQ(s.scan_word(a, b), TextScanner::Result::ok);
    EXPECT_EQ(text.substr(a, b - a), std::string("1\0x", 3));  // NUL is no white space
    EXPECT_EQ(s.scan_word(a, b), TextScanner::Result::end);
    EXPECT_TRUE(s.at_end());
}

// A field may have white space around its number but nothing else. Unlike the scanner, which
// saturates, parse_int_field refuses 2147483648; parse_double_field does accept an overflow and
// gives infinity.
TEST(NumberFields, WholeFieldOrNothing) {
    EXPECT_EQ(parse_int_field(" 42 "), 42);
    EXPECT_EQ(parse_int_field("+7"), 7);
    EXPECT_EQ(parse_int_field("-2147483648"), INT_MIN);
    for (const char* bad : {"", "  ", "+", "-", "+-1", "1 2", "4x", "2147483648", "1.0"})
        EXPECT_FALSE(parse_int_field(bad)) << bad;
    EXPECT_EQ(parse_double_field(" -1.25\n"), -1.25);
    EXPECT_EQ(parse_double_field("1e400"), HUGE_VAL);
    for (const char* bad : {"", "1.0.0", "1,0", "x", "1e5 z"})
        EXPECT_FALSE(parse_double_field(bad)) << bad;
}

// Plain decimals of up to 18 digits (so both sides of the 15-digit quick
// path), read by the field parser and the scanner, bit for bit as strtod
// reads them (the sign of zero too).
TEST(NumberFields, PlainDecimalsAsStrtodReadsThem) {
    std::mt19937 g(11);
    const char* const signs[] = {"", "-", "+"};
    for (int n = 0; n < 200000; ++n) {
        std::string t = signs[g() % 3];
        const int whole = static_cast<int>(g() % 10), frac = static_cast<int>(g() % 10);
        for (int i = 0; i < whole; ++i) t.push_back(static_cast<char>('0' + g() % 10));
        if (frac > 0 || g() % 2) t.push_back('.');
        for (int i = 0; i < frac; ++i) t.push_back(static_cast<char>('0' + g() % 10));
        if (whole + frac == 0) t.push_back('0');
        const double want = std::strtod(t.c_str(), nullptr);
        const auto field = parse_double_field(t);
        ASSERT_TRUE(field) << t;
        ASSERT_EQ(std::bit_cast<std::uint64_t>(*field), std::bit_cast<std::uint64_t>(want)) << t;
        TextScanner s(t);
        double got = 0.0;
        ASSERT_EQ(s.scan_double(got), TextScanner::Result::ok) << t;
        ASSERT_EQ(std::bit_cast<std::uint64_t>(got), std::bit_cast<std::uint64_t>(want)) << t;
    }
}

// Reads one stream in turns with fgetc to prove that a scan takes no character too many. After 12
// the 'x' is still there, and -3.5e1 ends before 'y'. The lone '+' is consumed by the failed scan,
// so the next character is the blank and the following scan finds 9.
TEST(StreamScan, LeavesTheNextCharacterUnread) {
    FilePtr f(std::tmpfile());
    std::fputs(" 12x -3.5e1y + 9 abc", f.get());
    std::rewind(f.get());
    int i = 0;
    double d = 0.0;
    ASSERT_EQ(scan_int(f.get(), i), ScanResult::ok);
    EXPECT_EQ(i, 12);
    EXPECT_EQ(std::fgetc(f.get()), 'x');
    ASSERT_EQ(scan_double(f.get(), d), ScanResult::ok);
    EXPECT_EQ(d, -35.0);
    EXPECT_EQ(std::fgetc(f.get()), 'y');
    EXPECT_EQ(scan_int(f.get(), i),
              ScanResult::mismatch);  // a sign with a blank after it: the sign is used up
    EXPECT_EQ(std::fgetc(f.get()), ' ');
    ASSERT_EQ(scan_int(f.get(), i), ScanResult::ok);
    EXPECT_EQ(i, 9);
    EXPECT_EQ(scan_double(f.get(), d), ScanResult::mismatch);
    EXPECT_EQ(std::fgetc(f.get()), 'a');  // no number starts with it: left unread
}

}  // namespace
}  // namespace kavo

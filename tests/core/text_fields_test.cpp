/*
 * Checks the text helpers one by one: the white space test against isspace for every byte value,
 * then trimming and column cutting against expected pieces.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <clocale>
#include <string>
#include <string_view>

#include "core/text_fields.h"

namespace kavo {
namespace {

TEST(TextFields, WhiteSpaceIsThatOfTheCLocale) {
    // isspace follows the current locale, so the comparison below holds for the C locale only once
    // LC_CTYPE is set to it.
    ASSERT_NE(std::setlocale(LC_CTYPE, "C"), nullptr);
    for (int c = 0; c < 256; ++c)
        EXPECT_EQ(is_white_space(static_cast<char>(c)), std::isspace(c) != 0) << "byte " << c;
}

TEST(TextFields, TrimmedCutsWhiteSpaceOffBothEndsOnly) {
    struct Case {
        std::string_view text, want;
    };
    // The row with NUL bytes gives its length, 3, because a view made from the bare literal would
    // end at the first NUL.
    const Case cases[] = {
        {"", ""},
        {" \t\n\v\f\r", ""},
        {"CA", "CA"},
        {"  CA ", "CA"},
        {"\t1.5 mM\r\n", "1.5 mM"},
        {" H A ", "H A"},
        {std::string_view("\0x\0", 3), std::string_view("\0x\0", 3)},
        {"\xa0x\xa0", "\xa0x\xa0"},
    };
    for (const Case& c : cases) EXPECT_EQ(trimmed(c.text), c.want) << "'" << c.text << "'";
}

TEST(TextFields, ColumnsAreOneBasedAndCutWhereTheLineEnds) {
    // The line is 20 characters long, so column 20 is its last.
    const std::string_view line = "ATOM      1  CA  ALA";
    EXPECT_EQ(columns(line, 1, 4), "ATOM");
    EXPECT_EQ(columns(line, 13, 16), " CA ");
    EXPECT_EQ(columns(line, 18, 21), "ALA");  // one past the end
    EXPECT_EQ(columns(line, 20, 20), "A");
    EXPECT_EQ(columns(line, 21, 21), "");
    EXPECT_EQ(columns(line, 31, 38), "");
}

}  // namespace
}  // namespace kavo

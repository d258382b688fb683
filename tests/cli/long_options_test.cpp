/*
 * Checks the splitting of a command line into long options and the rest, and the parsers for
 * option values. CommandLine takes the "--" options out of argv wherever they stand and leaves the
 * other arguments in their order for the short-flag reader. A refusal is a Fatal on the error
 * stream, and its text is part of what is tested. The help text is compared with the option table,
 * so an added option has to show up there as well.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/long_options.h"
#include "core/error.h"
#include "support/argv.h"

namespace kavo {
namespace {

using kavo_test::Argv;

// Also checks that the shortened argv still ends in a null pointer, which code that walks argv
// without a count depends on.
std::vector<std::string> rest(CommandLine& line) {
    std::vector<std::string> r;
    for (int i = 0; i < line.argc(); ++i) r.emplace_back(line.argv()[i]);
    EXPECT_EQ(line.argv()[line.argc()], nullptr);
    return r;
}

// Returns "" when the arguments are accepted. Building the CommandLine is enough, as parsing takes
// place in its constructor.
std::string refusal(std::vector<std::string> args) {
    Argv a(std::move(args));
    try {
        CommandLine line(a.argc(), a.argv());
    } catch (const Fatal& e) {
        EXPECT_EQ(e.stream(), Stream::err);
        return e.text();
    }
    return "";
}

TEST(LongOptions, TakenOutWhereverTheyStandTheRestKeepsItsOrder) {
    // Long options stand before, between and after short ones. A bare "--" and a bare "-" are not
    // taken as long options and are passed on.
    Argv a({"kavo", "--version", "-Ax", "-Dy", "--help", "p.pdb", "--", "-"});
    CommandLine line(a.argc(), a.argv());
    EXPECT_TRUE(line.options().help);
    EXPECT_TRUE(line.options().version);
    EXPECT_EQ(rest(line), (std::vector<std::string>{"kavo", "-Ax", "-Dy", "p.pdb", "--", "-"}));
}

TEST(LongOptions, NoneGivenLeavesArgvAsItIs) {
    Argv a({"kavo", "-Ax", "p.pdb"});
    CommandLine line(a.argc(), a.argv());
    EXPECT_FALSE(line.options().help);
    EXPECT_EQ(rest(line), (std::vector<std::string>{"kavo", "-Ax", "p.pdb"}));
    // argv[0] is the program, never an option.
    Argv b({"--help"});
    CommandLine only(b.argc(), b.argv());
    EXPECT_FALSE(only.options().help);
    EXPECT_EQ(rest(only), (std::vector<std::string>{"--help"}));
}

TEST(LongOptions, RefusalsNameTheOptionAndWhatIsAccepted) {
    EXPECT_EQ(refusal({"kavo", "--help=1"}),
              "kavo: option --help takes no value (given: --help=1)\n");
    const std::string unknown = refusal({"kavo", "p.pdb", "--nosuch=3"});
    // rfind with position 0 can match only at the start, so this tests a prefix. The accepted
    // options after the first two may change without breaking the test. The "=3" must not appear
    // in the reported name.
    EXPECT_EQ(unknown.rfind("kavo: unknown option --nosuch; accepted are --help, --version, ", 0),
              0u)
        << unknown;
    EXPECT_EQ(unknown.back(), '\n');
    // Option names are matched with their case, so --Help is unknown.
    EXPECT_EQ(refusal({"kavo", "--Help"}).rfind("kavo: unknown option --Help;", 0), 0u);
}

TEST(LongOptions, ValueParsers) {
    // Only the name matters to these parsers' messages, where it appears as --count.
    const LongOption opt{"count", "N", "", nullptr};
    struct Case {
        const char* value;
        int expected;  // -1: refused
    };
    // 2147483647 is the largest int and the next number must be refused, not wrapped. Signs,
    // blanks and trailing characters are refused too, even where the number itself would do.
    const Case cases[] = {{"1", 1},           {"20", 20}, {"2147483647", 2147483647},
                          {"0", -1},          {"-1", -1}, {"+1", -1},
                          {"", -1},           {"1x", -1}, {" 1", -1},
                          {"2147483648", -1}, {"1.0", -1}};
    for (const auto& c : cases) {
        try {
            EXPECT_EQ(parse_whole_number(c.value, opt, 1), c.expected) << c.value;
        } catch (const Fatal& e) {
            // A good value that is refused ends up here and fails, since its expected number is
            // not -1.
            EXPECT_EQ(c.expected, -1) << c.value;
            EXPECT_EQ(e.text(), std::string("kavo: bad value '") + c.value +
                                    "' for --count: accepted is a whole number from 1 to "
                                    "2147483647\n");
        }
    }
    EXPECT_EQ(parse_id_list("A", opt), (std::vector<std::string>{"A"}));
    EXPECT_EQ(parse_id_list("A,C,AB", opt), (std::vector<std::string>{"A", "C", "AB"}));
    // An empty id is refused at the start, at the end and between two commas, and so is a blank
    // inside an id.
    for (const char* bad : {"", ",", "A,", ",A", "A,,C", "A C"})
        EXPECT_THROW(parse_id_list(bad, opt), Fatal) << bad;
}

TEST(LongOptions, SizesInBytesOrPowersOf1024) {
    const LongOption opt{"max-input", "SIZE", "", nullptr};
    struct Case {
        const char* value;
        // Zero can mark a refusal because a size of 0 is itself refused.
        std::size_t expected;  // 0: refused
    };
    // The shifts spell out the powers: 3M is 3 * 1048576 = 3145728. From 2G on they start from
    // size_t, because 2 << 30 does not fit a 32-bit int. The last value is about 1.1e23 bytes,
    // beyond 64 bits, and must be refused instead of wrapping to a small size.
    const Case cases[] = {{"1", 1},
                          {"4096", 4096},
                          {"1K", 1024},
                          {"1k", 1024},
                          {"3M", 3u << 20},
                          {"500MiB", 500u << 20},
                          {"2G", std::size_t{2} << 30},
                          {"2gb", std::size_t{2} << 30},
                          {"1T", std::size_t{1} << 40},
                          {"0", 0},
                          {"", 0},
                          {"-1M", 0},
                          {"+1M", 0},
                          {"1.5G", 0},
                          {"1X", 0},
                          {"1 M", 0},
                          {"1MM", 0},
                          {"99999999999T", 0}};
    for (const auto& c : cases) {
        try {
            EXPECT_EQ(parse_size(c.value, opt), c.expected) << c.value;
        } catch (const Fatal& e) {
            EXPECT_EQ(c.expected, 0u) << c.value;
            EXPECT_EQ(e.text(), std::string("kavo: bad value '") + c.value +
                                    "' for --max-input: accepted is a size such as 500M or 4G (K, "
                                    "M, G, T: powers of 1024)\n");
        }
    }
}

TEST(LongOptions, HelpHasOneLinePerOption) {
    const std::string help = long_options_help();
    size_t lines = 0;
    for (char c : help) lines += c == '\n';
    // One line end per option and one more for the rest of the text. The search below needs a line
    // end before each option, so even the first cannot open the text.
    EXPECT_EQ(lines, long_option_table().size() + 1);
    for (const auto& o : long_option_table())
        EXPECT_NE(help.find(std::string("\n  --") + o.name), std::string::npos) << o.name;
}

}  // namespace
}  // namespace kavo

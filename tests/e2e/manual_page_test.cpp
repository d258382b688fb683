// The manual page and `kavo --help` list the same long options and the same
// parameter-file keys, and each key's entry states the default, the unit and
// the ranges of the key table. The lists are read from the program's own
// --help, so an option or key added to its table needs only its entry in
// man/kavo.1.in.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/setting_keys.h"
#include "e2e/run_kavo.h"

namespace {

using kavo_test::run_kavo;
using kavo_test::slurp;
using kavo_test::source_path;

// Blank lines are kept as empty strings, and a newline at the end of the text adds no extra line,
// so from_man can look at neighbouring lines by index.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// A string shorter than the prefix compares unequal and does not throw, so empty lines can be
// passed in.
bool starts_with(const std::string& s, const std::string& prefix) {
    return s.compare(0, prefix.size(), prefix) == 0;
}

// Roff source with font changes and "\c" taken out and "\-" read as "-".
std::string plain_roff(std::string s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        // A backslash that ends the text, or one before any other character, is copied as it
        // stands.
        if (s[i] == '\\' && i + 1 < s.size()) {
            const char c = s[i + 1];
            if (c == '-') {
                out += '-';
                ++i;
                continue;
            }
            if (c == 'c') {
                ++i;
                continue;
            }
            // Three characters go, as in "\fB": i moves by 2 here and by 1 in the loop. Only font
            // names of one letter are fully removed.
            if (c == 'f' && i + 2 < s.size()) {
                i += 2;
                continue;
            }
        }
        out += s[i];
    }
    return out;
}

// Capitals and '=' are left out, so a name ends before its value: "--json=F" gives "json".
bool option_char(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-'; }

// Every "--name" in a text (a lone "--" is none).
std::set<std::string> mentioned_options(const std::string& text) {
    std::set<std::string> names;
    for (size_t i = text.find("--"); i != std::string::npos; i = text.find("--", i + 2)) {
        // A "--" inside a word, as in "a--b", does not start an option.
        if (i > 0 && option_char(text[i - 1])) continue;
        size_t j = i + 2;
        while (j < text.size() && option_char(text[j])) ++j;
        // Needs at least one character after the dashes, and the first must not be a third dash,
        // so "---c" gives nothing.
        if (j > i + 2 && text[i + 2] != '-') names.insert(text.substr(i + 2, j - i - 2));
    }
    return names;
}

// Both parsers fill this type, so the two lists can be compared directly. Only from_man fills
// key_text.
struct Listing {
    std::map<std::string, bool> options;          // name -> takes a value
    std::set<std::string> keys;                   // colon included
    std::map<std::string, std::string> key_text;  // the paragraph of each key, one line
};

// `kavo --help`: "  --name[=VALUE]  text" lines, then the key lines under
// "Parameter-file keys".
Listing from_help(const std::string& help) {
    Listing l;
    bool in_keys = false;
    for (const auto& line : lines_of(help)) {
        if (starts_with(line, "Parameter-file keys")) {
            in_keys = true;
            continue;
        }
        // Tested before the option branch: under the heading every indented line is split into
        // keys, several to a line if need be. The first line without the indent ends the list.
        if (in_keys && starts_with(line, "  ")) {
            std::istringstream words(line);
            for (std::string w; words >> w;) l.keys.insert(w);
        } else if (starts_with(line, "  --")) {
            in_keys = false;
            // For "  --model=N  read" this takes "model=N", and the '=' then splits off the name
            // and marks it as taking a value. With no space after the option, the count is huge
            // and substr stops at the end of the line.
            std::string word = line.substr(4, line.find(' ', 4) - 4);
            const size_t eq = word.find('=');
            l.options[word.substr(0, eq)] = eq != std::string::npos;
        } else {
            in_keys = false;
        }
    }
    return l;
}

// The man page: the tagged paragraphs (".TP" then ".B"/".BI" line) whose tag
// is a long option, and those of the PARAMETER FILE section whose tag is a key.
Listing from_man(const std::vector<std::string>& lines) {
    Listing l;
    std::string section;
    for (size_t i = 0; i < lines.size(); ++i) {
        // The section name is compared exactly later on, so the heading has to read PARAMETER
        // FILE, without quotes, for its keys to be found.
        if (starts_with(lines[i], ".SH ")) section = lines[i].substr(4);
        if (lines[i] != ".TP" || i + 1 >= lines.size()) continue;
        const std::string& tag = lines[i + 1];
        if (!starts_with(tag, ".B ") && !starts_with(tag, ".BI ")) continue;
        // The first word after the macro: ".BI --model= N" gives "--model=". If no second space
        // follows, the word runs to the end of the line.
        const std::string word =
            tag.substr(tag.find(' ') + 1, tag.find(' ', tag.find(' ') + 1) - tag.find(' ') - 1);
        if (starts_with(word, "--")) {
            const size_t eq = word.find('=');
            // The name lies between the two dashes and the '='. In "--model=" the '=' is at 7, so
            // 5 characters are taken from position 2.
            l.options[word.substr(2, eq == std::string::npos ? std::string::npos : eq - 2)] =
                eq != std::string::npos;
        } else if (section == "PARAMETER FILE" && !word.empty() && word.back() == ':') {
            l.keys.insert(word);
            std::string text;
            // The entry ends at the next line that starts with a dot, so whatever the tests look
            // for must come before any further macro. Lines are joined by spaces so that a phrase
            // broken across source lines is still found. An empty line is harmless, since its [0]
            // is the null character.
            for (size_t j = i + 2; j < lines.size() && lines[j][0] != '.'; ++j)
                text += lines[j] + " ";
            l.key_text[word] = text;
        }
    }
    return l;
}

class ManualPage : public testing::Test {
protected:
    // Runs the program anew for each test. A failed assertion here keeps the test body from
    // running on empty listings.
    void SetUp() override {
        const auto r = run_kavo({"--help"});
        ASSERT_EQ(r.status, 0) << r.err;
        help_text = r.out;
        help = from_help(help_text);
        // Escapes must go before parsing, because the source writes the dashes of an option as
        // "\-\-", which the parsers would not recognise.
        man_source = plain_roff(slurp(source_path("man/kavo.1.in")));
        man = from_man(lines_of(man_source));
    }
    std::string help_text, man_source;
    Listing help, man;
};

TEST_F(ManualPage, ListsEveryLongOptionOfHelpAndNoOther) {
    // Guards against a parser that finds nothing, for which the loops below would pass without
    // checking anything.
    ASSERT_GE(help.options.size(), 2u) << help_text;
    ASSERT_TRUE(help.options.count("help") && help.options.count("version")) << help_text;
    for (const auto& [name, takes_value] : help.options) {
        // Fatal, because at() below would throw for a missing name.
        ASSERT_TRUE(man.options.count(name))
            << "--" << name << " is in `kavo --help` but has no entry in man/kavo.1.in: add "
            << (takes_value ? ".TP / .BI \\-\\-" + name + "= VALUE" : ".TP / .B \\-\\-" + name)
            << " and one line saying what it does";
        EXPECT_EQ(man.options.at(name), takes_value)
            << "--" << name << (takes_value ? " takes" : " takes no") << " value in --help";
    }
    for (const auto& [name, takes_value] : man.options)
        EXPECT_TRUE(help.options.count(name))
            << "man/kavo.1.in has an entry for --" << name << ", which `kavo --help` lacks";
    // Covers running text and examples too, so the page cannot name a long option of another
    // program.
    for (const auto& name : mentioned_options(man_source))
        EXPECT_TRUE(help.options.count(name))
            << "man/kavo.1.in mentions --" << name << ", which `kavo --help` lacks";
}

TEST_F(ManualPage, ListsEveryParameterFileKeyOfHelpAndNoOther) {
    // A lower bound, not the exact count, so adding a key does not break it.
    ASSERT_GE(help.keys.size(), 15u) << help_text;
    for (const char* key : {"ANISOTROPIC_MEDIUM:", "LIPID_CONCENTRATION:", "NHerror:"})
        EXPECT_TRUE(help.keys.count(key)) << key;
    for (const auto& key : help.keys)
        EXPECT_TRUE(man.keys.count(key))
            << key << " is in `kavo --help` but has no entry in the PARAMETER FILE section of "
            << "man/kavo.1.in: add .TP / .BI " << key << " \" x\" and one line saying what it does";
    for (const auto& key : man.keys)
        EXPECT_TRUE(help.keys.count(key))
            << "man/kavo.1.in describes " << key << ", which `kavo --help` does not list";
}

// Every number that follows "default " in a text.
std::vector<double> defaults_in(const std::string& text) {
    std::vector<double> found;
    for (size_t i = text.find("default "); i != std::string::npos;
         i = text.find("default ", i + 1)) {
        // Skips the 8 characters of "default ". Where no number follows, strtod leaves end at
        // start and nothing is recorded.
        const char* start = text.c_str() + i + 8;
        char* end = nullptr;
        const double v = std::strtod(start, &end);
        if (end != start) found.push_back(v);
    }
    return found;
}

// Every number of a text.
std::vector<double> numbers_in(const std::string& text) {
    std::vector<double> found;
    const char* p = text.c_str();
    while (*p) {
        char* end = nullptr;
        const double v = std::strtod(p, &end);
        // strtod also skips blanks and accepts words such as "inf", so a number counts only when p
        // itself is on a digit or a minus sign. The cast is needed because isdigit is undefined
        // for negative char values.
        if (end != p && (std::isdigit(static_cast<unsigned char>(*p)) || *p == '-')) {
            found.push_back(v);
            // Jumps past the whole number, so "25" is not read again as 5.
            p = end;
        } else {
            ++p;
        }
    }
    return found;
}

TEST_F(ManualPage, StatesTheDefaultUnitAndRangesOfEachKey) {
    for (const kavo::SettingKey& key : kavo::setting_keys()) {
        SCOPED_TRACE(key.name);
        // The map is indexed by the tag with its colon, so the names in the key table must carry
        // it too.
        ASSERT_TRUE(man.key_text.count(key.name));
        const std::string& text = man.key_text.at(key.name);
        const std::vector<double> given = defaults_in(text);
        // A default made of several numbers needs "default N" in the entry for each of them.
        // Values are compared, not spelling, so 0.10 matches 0.1.
        for (const double d : numbers_in(key.default_value_text()))
            EXPECT_NE(std::find(given.begin(), given.end(), d), given.end())
                << "no \"default " << d << "\" in: " << text;
        if (!key.unit.empty()) {
            EXPECT_NE(text.find(key.unit), std::string::npos) << text;
        }
        if (!key.accepted.text().empty()) {
            EXPECT_NE(text.find(key.accepted.text()), std::string::npos)
                << "no \"" << key.accepted.text() << "\" in: " << text;
        }
        // The range must appear word for word as the table prints it, and the leading "usual "
        // keeps the accepted range from standing in for it.
        for (const auto& usual : key.usual)
            EXPECT_NE(text.find("usual " + usual.range.text()), std::string::npos)
                << "no \"usual " << usual.range.text() << "\" in: " << text;
    }
}

// The consistency check itself: a listing it cannot see would pass vacuously.
TEST(ManualPageParser, ReadsTagsOptionsAndKeys) {
    const Listing h = from_help(
        "Long options (anywhere on the command line):\n"
        "  --help            print\n"
        "  --model=N         read only model N\n"
        "Parameter-file keys (-A file):\n"
        "  ANISOTROPIC_MEDIUM: NHerror:\n"
        "  PH:\n");
    EXPECT_EQ(h.options, (std::map<std::string, bool>{{"help", false}, {"model", true}}));
    EXPECT_EQ(h.keys, (std::set<std::string>{"ANISOTROPIC_MEDIUM:", "NHerror:", "PH:"}));
    const Listing m =
        from_man(lines_of(plain_roff(".SH OPTIONS\n.TP\n.B \\-\\-help\nx\n"
                                     ".TP\n.BI \\-\\-model= N\nx\n"
                                     ".TP\n.BI \\-A parameter-file\n"
                                     ".SH PARAMETER FILE\n.TP\n.BI PH: \" x\"\n")));
    // "--model=N" in the help and "--model= N" in the page must come out alike, and the short
    // option -A must be left out.
    EXPECT_EQ(m.options, h.options);
    EXPECT_EQ(m.keys, (std::set<std::string>{"PH:"}));
    // The text is passed without plain_roff, so "\-\-x" holds no "--" and is not found.
    EXPECT_EQ(mentioned_options("see --json=F and \\-\\-x, -- alone, a--b, ---c"),
              (std::set<std::string>{"json"}));
}

}  // namespace

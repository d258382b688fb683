// The parameter-file reader on files of a few lines: what it sets, the notes it
// adds and the lines it refuses, each named by file and line.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "core/file.h"
#include "core/setting_keys.h"
#include "input/parameter_file.h"
#include "support/fatal.h"

namespace kavo {
namespace {

// What one run of the reader leaves behind, with notes kept apart from other messages so that a
// test can check either.
struct Read {
    Settings s;
    std::vector<std::string> notes;  // without "note: " and the line end
    std::string messages;            // the reader's other messages
};

Read read(const std::string& text) {
    FilePtr f(std::tmpfile());
    // The length is passed explicitly, so a text with zero bytes in it reaches the file whole.
    std::fwrite(text.data(), 1, text.size(), f.get());
    // A stream must be repositioned between writing and reading, and the reader has to start at
    // the first line.
    std::rewind(f.get());
    Read r;
    Diagnostics d;
    // The "p" is the file name that messages and notes show in front of the line number.
    read_parameter_file(f.get(), r.s, d, "p");
    for (const Diagnostic& e : d.entries()) {
        if (e.kind == DiagnosticKind::note)
            r.notes.push_back(e.text.substr(6, e.text.size() - 7));
        else
            r.messages += e.text;
    }
    return r;
}

std::string fatal_of(const std::string& text) {
    // The settings that were read are dropped, as the message that ends the run is what counts.
    return kavo_test::fatal_text([&] { read(text); });
}

// The whole note must match; a note that merely begins with the text does not count.
bool has(const std::vector<std::string>& notes, const std::string& note) {
    for (const auto& n : notes)
        if (n == note) return true;
    return false;
}

TEST(ParameterFile, EveryKeyReachesItsSettingTheLastLineWinning) {
    // GRID_SPACING appears twice, and the later 0.75 must win over 0.25. Four whole-number keys
    // get fractions to show the truncation: 1.9 gives 1, 2.9 gives 2, -0.5 gives 0 and 1.7 gives
    // 1.
    const Read r = read(
        "BICELLE_PHAGE: 1.0\nMOLAR_RATIO: 3.5\nGRID_TYPE: 2\nGRID_SPACING: 0.25\n"
        "LIPID_CONCENTRATION: 0.1\nPROTON_FLAG: 1\nROTATE_FLAG: 7\nNHerror: 2.5\n"
        "PRINT_EIGEN: 2\nGRID_SPACING: 0.75\nELECTROSTATIC: 1.9\nIONIC_STRENGTH: 0.15\n"
        "PH: 6.5\nTEMPERATURE: 310\nMEDIUM_CHARGE: -4.5\nSELECT_FLAG: 2\nATOM_RADIUS: 2\n"
        "DIGIT_BETA: 12\nDIGIT_ALPHA: 2.9\nDIGIT_GAMMA: -0.5\nANISOTROPIC_MEDIUM: 1.7\n");
    EXPECT_EQ(r.messages, "");
    EXPECT_EQ(r.s.bic_phage, 1.0);
    EXPECT_EQ(r.s.molar_ratio, 3.5);  // as given: the run refines it
    EXPECT_EQ(r.s.grid_type, 2);
    EXPECT_EQ(r.s.grid_spacing, 0.75);
    EXPECT_EQ(r.s.concentration, 0.1);
    EXPECT_EQ(r.s.H_flag, 1);
    EXPECT_EQ(r.s.rotate_ok, 7.0);
    EXPECT_EQ(r.s.nherror, 2.5);
    EXPECT_EQ(r.s.pr_eigen, 2);
    EXPECT_EQ(r.s.electrostatic, 1);  // whole-number keys truncate toward zero
    EXPECT_EQ(r.s.ionic_strength, 0.15);
    EXPECT_EQ(r.s.ph, 6.5);
    EXPECT_EQ(r.s.temperature, 310.0);
    EXPECT_EQ(r.s.medium_charge, -4.5);
    EXPECT_EQ(r.s.select_flag, 2);
    EXPECT_EQ(r.s.atom_radius, 2.0);
    // The angle keys and fields have different names: DIGIT_BETA fills dig_theta, DIGIT_ALPHA
    // dig_phi and DIGIT_GAMMA dig_psi.
    EXPECT_EQ(r.s.dig_theta, 12);
    EXPECT_EQ(r.s.dig_phi, 2);
    EXPECT_EQ(r.s.dig_psi, 0);
    EXPECT_EQ(r.s.liquid_type, 1);
}

TEST(ParameterFile, KeysNotGivenKeepTheirDefaults) {
    for (const std::string text : {"", "ANISOTROPIC_MEDIUM: 2\n"}) {
        const Read r = read(text);
        EXPECT_EQ(r.messages, "");
        Settings rest = r.s;
        // Set to 1 again so that the comparison leaves out what the medium line itself changes.
        // Choosing a medium must not alter the other keys.
        rest.liquid_type = 1;
        for (const SettingKey& k : setting_keys()) {
            const double a = k.value(rest), b = k.value(Settings{});
            // NaN is not equal to itself, so two unset values need the second test. The medium
            // charge is such a value.
            EXPECT_TRUE(a == b || (std::isnan(a) && std::isnan(b))) << k.name;
        }
    }
    // Not given, the medium charge stays unset: the run takes the medium's.
    EXPECT_TRUE(std::isnan(read("ANISOTROPIC_MEDIUM: 2\n").s.medium_charge));
}

TEST(ParameterFile, MalformedLinesAndUnknownKeysChangeNothing) {
    // In order: a key without a number, an empty line, an unknown key, a known key in lower case,
    // and an overlong key. Reading goes on after each of them, as the last line shows.
    const Read r = read("GRID_SPACING: 0.25\nDIGIT_BETA:\n\nFOO: 3\nlipid_concentration: 9\n" +
                        std::string(50, 'K') + " 4\nGRID_SPACING: 0.3");
    // The message for an unknown key has no line end, so the three of them run together. The empty
    // line is echoed as nothing but its line end.
    EXPECT_EQ(r.messages,
              "Error: Input data in auto file have wrong format\nLine:DIGIT_BETA:\n"
              "Error: Input data in auto file have wrong format\nLine:\n"
              "Error: Wrong input parameter in auto file"
              "Error: Wrong input parameter in auto file"
              "Error: Wrong input parameter in auto file");
    // This is the default, which the DIGIT_BETA line without a number must leave alone.
    EXPECT_EQ(r.s.dig_theta, 9);
    EXPECT_EQ(r.s.grid_spacing, 0.3);  // a last line without line end counts
}

TEST(ParameterFile, LongLinesAreReadWhole) {
    // The line has 13 + 200 + 5 = 218 characters, with the number at its very end, so a reader
    // that cut the line short would miss it.
    const Read r = read("GRID_SPACING:" + std::string(200, ' ') + "0.125\n");
    EXPECT_EQ(r.messages, "");
    EXPECT_EQ(r.s.grid_spacing, 0.125);
}

TEST(ParameterFile, ValuesOutOfRangeEndTheRun) {
    // 1e10 and -3e9 do not fit a 32-bit int, and 1e400 is too large for a double. Unlike a
    // malformed line, a number that cannot be stored ends the run.
    for (const char* line :
         {"DIGIT_ALPHA: 1e10\n", "NHerror: nan\n", "GRID_SPACING: inf\n", "MOLAR_RATIO: 1e400\n",
          "SELECT_FLAG: -3e9\n", "MEDIUM_CHARGE: nan\n"}) {
        const std::string text = line;
        // The colon stays part of the key, as the message prints it.
        const std::string key = text.substr(0, text.find(' '));
        EXPECT_EQ(fatal_of(text),
                  kavo_test::nerror_text("Value out of range for key " + key + " ..."));
    }
    // The fraction is cut off before the limit matters: 2147483647.9 becomes 2147483647, the
    // largest 32-bit int.
    EXPECT_EQ(read("DIGIT_ALPHA: 2147483647.9\n").s.dig_phi, 2147483647);
}

TEST(ParameterFile, TextAfterTheNumberOfANewerKeyIsRefusedWithItsUnit) {
    struct Case {
        const char* text;
        const char* error;
    };
    // The quote is everything after the key, number included, without the line end, even when that
    // is "\r\n". The unit in parentheses appears for keys that have one, so PH and ELECTROSTATIC
    // show none.
    const Case cases[] = {
        {"IONIC_STRENGTH: 150 mM\n",
         "Error: p, line 1: IONIC_STRENGTH: takes one number (mol/L) and nothing after it; the "
         "line gives '150 mM'\n"},
        {"ANISOTROPIC_MEDIUM: 2\nTEMPERATURE: 298K\n",
         "Error: p, line 2: TEMPERATURE: takes one number (K) and nothing after it; the line "
         "gives '298K'\n"},
        {"PH: 7.4 # buffer\n",
         "Error: p, line 1: PH: takes one number and nothing after it; the line gives "
         "'7.4 # buffer'\n"},
        {"ELECTROSTATIC: 1 yes\n",
         "Error: p, line 1: ELECTROSTATIC: takes one number and nothing after it; the line "
         "gives '1 yes'\n"},
        {"MEDIUM_CHARGE: -4 e/nm\r\n",
         "Error: p, line 1: MEDIUM_CHARGE: takes one number (e/nm for phage, e/nm^2 for "
         "bicelles) and nothing after it; the line gives '-4 e/nm'\n"},
    };
    for (const auto& c : cases) EXPECT_EQ(fatal_of(c.text), c.error) << c.text;
    // White space and a line end of either kind are no text.
    const Read r = read("IONIC_STRENGTH:\t0.15 \t\r\nPH: 6.5");
    EXPECT_EQ(r.s.ionic_strength, 0.15);
    EXPECT_EQ(r.s.ph, 6.5);
    EXPECT_EQ(r.messages, "");
}

TEST(ParameterFile, TextAfterTheNumberOfAnOriginalKeyIsIgnoredWithANote) {
    const Read r =
        read("GRID_SPACING: 0.25 A\nDIGIT_BETA: 12 steps\nLIPID_CONCENTRATION: 0.05g/ml\n");
    // These keys keep the number and report the rest, where the newer keys end the run. No blank
    // is needed between the two: "0.05g/ml" splits into 0.05 and "g/ml".
    EXPECT_EQ(r.s.grid_spacing, 0.25);
    EXPECT_EQ(r.s.dig_theta, 12);
    EXPECT_EQ(r.s.concentration, 0.05);
    EXPECT_EQ(r.messages, "");
    EXPECT_TRUE(has(r.notes,
                    "p:1: GRID_SPACING: 0.25 is used and the rest of the line, 'A', is ignored "
                    "(the value is in Angstrom)"));
    EXPECT_TRUE(has(r.notes,
                    "p:2: DIGIT_BETA: 12 is used and the rest of the line, 'steps', is "
                    "ignored"));
    EXPECT_TRUE(has(r.notes,
                    "p:3: LIPID_CONCENTRATION: 0.05 is used and the rest of the line, "
                    "'g/ml', is ignored (the value is in g/ml)"));
}

TEST(ParameterFile, ChargedMediumKeysWithoutElectrostaticsAreNamed) {
    const std::string keys = "IONIC_STRENGTH: 0.15\nPH: 6\nTEMPERATURE: 310\nMEDIUM_CHARGE: -2\n";
    // Leaving the switch out and setting it to 0 must give the same four notes.
    for (const std::string switch_line : {"", "ELECTROSTATIC: 0\n"}) {
        const Read r = read(switch_line + keys);
        const int first = switch_line.empty() ? 1 : 2;
        int line = first;
        // The counter advances inside the expected text, so the keys must be listed in the order
        // they have in the file.
        for (const char* key : {"IONIC_STRENGTH:", "PH:", "TEMPERATURE:", "MEDIUM_CHARGE:"})
            EXPECT_TRUE(has(r.notes, "p:" + std::to_string(line++) + ": " + key +
                                         " has no effect without ELECTROSTATIC: 1 (the steric "
                                         "model alone)"))
                << key;
        EXPECT_EQ(r.notes.size(), 4u);
    }
    // The values lie within their ranges, so with the electrostatics on there is nothing left to
    // note.
    EXPECT_TRUE(read("ELECTROSTATIC: 1\n" + keys).notes.empty());
}

TEST(ParameterFile, ValuesBeyondAnySampleGetANoteWithTheRange) {
    struct Case {
        const char* text;
        // The start of the expected note is enough, which lets several cases give a shortened
        // text.
        const char* note;  // "" for none
    };
    const Case cases[] = {
        {"SELECT_FLAG: 3\n",
         "p:1: SELECT_FLAG: 3 is not 0, 1, 2 or 12: there is no surface selection and no list, "
         "and every atom read (PROTON_FLAG decides the hydrogens) enters the steric model with "
         "ATOM_RADIUS as given"},
        {"SELECT_FLAG: -1\n", "p:1: SELECT_FLAG: -1 is not 0, 1, 2 or 12: there is no surface"},
        {"SELECT_FLAG: 12\n", ""},
        {"NHerror: 0\n",
         "p:1: NHerror: 0 is not greater than 0 Hz: the fit takes its magnitude "
         "as the error"},
        {"NHerror: -1.5\n", "p:1: NHerror: -1.5 is not greater than 0 Hz: the fit"},
        {"NHerror: 0.5\n", ""},
        {"ELECTROSTATIC: 1\nIONIC_STRENGTH: 150\n",
         "p:2: IONIC_STRENGTH: 150 lies outside 0.0001 to 6 mol/L, more than any 1:1 salt "
         "dissolves in water (sodium chloride: about 6 mol/L): is it given in mol/L (150 mM is "
         "0.15)?"},
        {"ELECTROSTATIC: 1\nIONIC_STRENGTH: 1e308\n", "p:2: IONIC_STRENGTH: 1e+308 lies outside"},
        {"ELECTROSTATIC: 1\nIONIC_STRENGTH: 6\n", ""},
        // The range of MEDIUM_CHARGE follows the medium in force at the end.
        {"MEDIUM_CHARGE: -25\nELECTROSTATIC: 1\nANISOTROPIC_MEDIUM: 2\n",
         "p:1: MEDIUM_CHARGE: -25 lies outside -10 to 10 e/nm, beyond the bare charge of the Pf1 "
         "rod (about 10 e/nm)"},
        {"ANISOTROPIC_MEDIUM: 2\nELECTROSTATIC: 1\nMEDIUM_CHARGE: -8\n", ""},
        {"ELECTROSTATIC: 1\nMEDIUM_CHARGE: -8\n",
         "p:2: MEDIUM_CHARGE: -8 lies outside -2.5 to 2.5 e/nm^2, beyond a bilayer of charged "
         "lipids only (about 2.5 e/nm^2)"},
    };
    for (const auto& c : cases) {
        const Read r = read(c.text);
        if (std::string(c.note).empty()) {
            // The streamed text is evaluated on failure alone, so front() is not called on an
            // empty vector when the check passes.
            EXPECT_TRUE(r.notes.empty()) << c.text << r.notes.front();
            continue;
        }
        ASSERT_EQ(r.notes.size(), 1u) << c.text;
        // rfind from position 0 can match nowhere but at the start, which makes this a test for a
        // prefix.
        EXPECT_EQ(r.notes[0].rfind(c.note, 0), 0u) << r.notes[0];
    }
}

TEST(ParameterFile, EveryMessageAndNoteCarriesItsCodeFileLineAndKey) {
    // The reader is called directly here because Read drops the code and the subject of each
    // entry.
    FilePtr f(std::tmpfile());
    std::fputs(
        "FOO: 3\nGRID_SPACING:\nGRID_SPACING 0.4\n\nROTATE_FLAG: 1\nNHerror: 0\n"
        "DIGIT_BETA: 9.5\nDIGIT_BETA: 8\nPH: 6\nGRID_SPACING: 0.5 A\n",
        f.get());
    std::rewind(f.get());
    Settings s;
    Diagnostics d;
    read_parameter_file(f.get(), s, d, "p");
    struct Want {
        DiagnosticCode code;
        int line;
        const char* key;
    };
    using C = DiagnosticCode;
    const Want want[] = {
        {C::parameter_unknown_key, 1, "FOO:"},
        {C::parameter_key_guess, 1, ""},
        {C::parameter_line_format, 2, "GRID_SPACING:"},
        {C::parameter_line_format, 2, "GRID_SPACING:"},
        {C::parameter_no_number, 2, "GRID_SPACING:"},
        {C::parameter_unknown_key, 3, "GRID_SPACING"},
        {C::parameter_key_guess, 3, "GRID_SPACING:"},
        {C::parameter_line_format, 4, ""},
        {C::parameter_line_format, 4, ""},
        {C::parameter_empty_line, 4, ""},
        {C::parameter_not_whole, 7, "DIGIT_BETA:"},
        {C::parameter_rest_ignored, 10, "GRID_SPACING:"},
        {C::parameter_repeated, 0, "DIGIT_BETA:"},
        {C::parameter_no_effect, 5, "ROTATE_FLAG:"},
        {C::parameter_no_effect, 9, "PH:"},
        {C::parameter_unusual, 6, "NHerror:"},
    };
    // The sizes must agree before the loop uses one index for both lists.
    ASSERT_EQ(d.entries().size(), std::size(want));
    for (size_t i = 0; i < std::size(want); ++i) {
        const Diagnostic& e = d.entries()[i];
        // Adds the text of the entry to a failure, which would otherwise show codes and numbers
        // without telling which entry was wrong.
        SCOPED_TRACE(e.text);
        EXPECT_EQ(e.code, want[i].code);
        EXPECT_EQ(e.subject.file, "p");
        EXPECT_EQ(e.subject.line, want[i].line);
        EXPECT_EQ(e.subject.key, want[i].key);
    }
}

TEST(ParameterFile, AnEndlessLineEndsTheReadAtTheLimit) {
    const std::string limit = std::to_string(max_parameter_line);
    const std::string error = "the line is longer than " + limit +
                              " characters; a line of a parameter file holds a key and a "
                              "number\n";
    // Zero bytes count towards the length like other characters, and a line that never ends is
    // still refused. The number in the message is that of the overlong line.
    EXPECT_EQ(fatal_of("GRID_SPACING: 0.5\n" + std::string(max_parameter_line + 1, '\0')),
              "Error: p, line 2: " + error);
    EXPECT_EQ(fatal_of(std::string(10 * max_parameter_line, ' ') + "\n"),
              "Error: p, line 1: " + error);
    // A line of exactly the limit, its line end apart, is read.
    const Read r = read("GRID_SPACING:" + std::string(max_parameter_line - 17, ' ') + "0.25\n");
    // The line fits exactly: 13 characters of key, limit - 17 blanks and 4 of "0.25" add up to the
    // limit.
    EXPECT_EQ(r.s.grid_spacing, 0.25);
}

TEST(ParameterFile, HelpListsEveryKeyOfTheTableInOrder) {
    std::string names;
    // Each name gets one blank in front, which is the form the help text is reduced to below.
    for (const SettingKey& k : setting_keys()) names += " " + k.name;
    std::string listed;
    const std::string help = parameter_keys_help();
    // Starts behind the heading line and drops the line ends without putting a blank in their
    // place. The help lines must therefore be indented, or the last name of one line would run
    // into the first of the next. Runs of blanks are then reduced to one, so column widths do not
    // matter, but order and completeness do.
    for (size_t i = help.find('\n') + 1; i < help.size(); ++i)
        if (help[i] != '\n') listed += help[i];
    while (listed.find("  ") != std::string::npos) listed.erase(listed.find("  "), 1);
    EXPECT_EQ(listed, names);
}

}  // namespace
}  // namespace kavo

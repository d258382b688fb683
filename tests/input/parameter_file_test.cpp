// The parameter-file reader on files of a few lines: what it sets, the notes it
// adds and the lines it refuses, each named by file and line.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/file.h"
#include "core/setting_keys.h"
#include "input/parameter_file.h"
#include "support/fatal.h"

namespace kavo {
namespace {

struct Read {
    Settings s;
    std::vector<std::string> notes;  // without "note: " and the line end
    std::string messages;            // the reader's other messages
};

Read read(const std::string& text) {
    FilePtr f(std::tmpfile());
    std::fwrite(text.data(), 1, text.size(), f.get());
    std::rewind(f.get());
    Read r;
    Diagnostics d;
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
    return kavo_test::fatal_text([&] { read(text); });
}

bool has(const std::vector<std::string>& notes, const std::string& note) {
    for (const auto& n : notes)
        if (n == note) return true;
    return false;
}

TEST(ParameterFile, TextAfterTheNumberOfANewerKeyIsRefusedWithItsUnit) {
    struct Case {
        const char* text;
        const char* error;
    };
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
    for (const std::string switch_line : {"", "ELECTROSTATIC: 0\n"}) {
        const Read r = read(switch_line + keys);
        const int first = switch_line.empty() ? 1 : 2;
        int line = first;
        for (const char* key : {"IONIC_STRENGTH:", "PH:", "TEMPERATURE:", "MEDIUM_CHARGE:"})
            EXPECT_TRUE(has(r.notes, "p:" + std::to_string(line++) + ": " + key +
                                         " has no effect without ELECTROSTATIC: 1 (the steric "
                                         "model alone)"))
                << key;
        EXPECT_EQ(r.notes.size(), 4u);
    }
    EXPECT_TRUE(read("ELECTROSTATIC: 1\n" + keys).notes.empty());
}

TEST(ParameterFile, ValuesBeyondAnySampleGetANoteWithTheRange) {
    struct Case {
        const char* text;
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
            EXPECT_TRUE(r.notes.empty()) << c.text << r.notes.front();
            continue;
        }
        ASSERT_EQ(r.notes.size(), 1u) << c.text;
        EXPECT_EQ(r.notes[0].rfind(c.note, 0), 0u) << r.notes[0];
    }
}

TEST(ParameterFile, AnEndlessLineEndsTheReadAtTheLimit) {
    const std::string limit = std::to_string(max_parameter_line);
    const std::string error = "the line is longer than " + limit +
                              " characters; a line of a parameter file holds a key and a "
                              "number\n";
    EXPECT_EQ(fatal_of("GRID_SPACING: 0.5\n" + std::string(max_parameter_line + 1, '\0')),
              "Error: p, line 2: " + error);
    EXPECT_EQ(fatal_of(std::string(10 * max_parameter_line, ' ') + "\n"),
              "Error: p, line 1: " + error);
    // A line of exactly the limit, its line end apart, is read.
    const Read r = read("GRID_SPACING:" + std::string(max_parameter_line - 17, ' ') + "0.25\n");
    EXPECT_EQ(r.s.grid_spacing, 0.25);
}

TEST(ParameterFile, HelpListsEveryKeyOfTheTableInOrder) {
    std::string names;
    for (const SettingKey& k : setting_keys()) names += " " + k.name;
    std::string listed;
    const std::string help = parameter_keys_help();
    for (size_t i = help.find('\n') + 1; i < help.size(); ++i)
        if (help[i] != '\n') listed += help[i];
    while (listed.find("  ") != std::string::npos) listed.erase(listed.find("  "), 1);
    EXPECT_EQ(listed, names);
}

}  // namespace
}  // namespace kavo

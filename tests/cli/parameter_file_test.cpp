/*
 * Checks how a run's settings are gathered and judged. read_auto fills a Settings from a parameter
 * file or, given a null file, from two prompts. Format errors and unknown keys are collected in
 * Diagnostics and skipped, while values out of range throw. Some settings depend on others and are
 * settled only after the whole file is read, so the order of lines does not matter. check_settings
 * then refuses impossible values, and where several are wrong its order decides which one is
 * reported.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <limits>
#include <string>

#include "cli/prompts.h"
#include "core/error.h"
#include "core/file.h"
#include "input/parameter_file.h"
#include "run/settings_rules.h"
#include "support/fatal.h"

namespace kavo {
namespace {

FilePtr file_with(const std::string& text) {
    // The file has no name to clean up and disappears when FilePtr closes it.
    FilePtr f(std::tmpfile());
    std::fputs(text.c_str(), f.get());
    // Needed twice over: reading must begin at the start, and C requires a reposition between
    // writing to a stream and reading from it.
    std::rewind(f.get());
    return f;
}

using kavo_test::nerror_text;

template <class F>
std::string fatal_of(F f) {
    return kavo_test::fatal_text(f);
}

// err holds the collected diagnostics after read_params, but the prompts printed to stdout after
// ask.
struct Outcome {
    Settings s;
    std::string err;
};

Outcome read_params(const std::string& text) {
    FilePtr file = file_with(text);
    Outcome r;
    Diagnostics d;
    read_auto(file.get(), r.s, stdin, d);
    r.err = d.text(Stream::err);
    EXPECT_EQ(d.text(Stream::out), "");
    return r;
}

TEST(ParameterFile, SelectFlagDecidesAtomRadiusInAnyOrder) {
    EXPECT_DOUBLE_EQ(read_params("SELECT_FLAG: 2\nATOM_RADIUS: 2.5\n").s.atom_radius, 2.5);
    EXPECT_DOUBLE_EQ(read_params("ATOM_RADIUS: 2.5\nSELECT_FLAG: 2\n").s.atom_radius, 2.5);
    // With flag 0 the radius from the file is dropped and the default of 1.4 stands. The next line
    // reverses the order, which works only if the choice is made after the last line.
    EXPECT_DOUBLE_EQ(read_params("SELECT_FLAG: 0\nATOM_RADIUS: 2.5\n").s.atom_radius, 1.4);
    EXPECT_DOUBLE_EQ(read_params("ATOM_RADIUS: 2.5\nSELECT_FLAG: 0\n").s.atom_radius, 1.4);
}

TEST(ParameterFile, MediumAndTruncationToInt) {
    const Outcome phage = read_params("ANISOTROPIC_MEDIUM: 2\n");
    EXPECT_EQ(phage.s.liquid_type, 2);
    EXPECT_DOUBLE_EQ(phage.s.max_obs_dim, 30.0);
    // 1.7 is cut to 1 before the medium is chosen, and max_obs_dim follows from the medium: 20 for
    // type 1, 30 for type 2.
    const Outcome bic = read_params("ANISOTROPIC_MEDIUM: 1.7\n");
    EXPECT_EQ(bic.s.liquid_type, 1);
    EXPECT_DOUBLE_EQ(bic.s.max_obs_dim, 20.0);
    const Outcome t = read_params("DIGIT_BETA: 12\nDIGIT_ALPHA: 2.9\nDIGIT_GAMMA: -0.5\n");
    EXPECT_EQ(t.s.dig_theta, 12);
    EXPECT_EQ(t.s.dig_phi, 2);
    // Cut towards zero, not rounded down: -0.5 becomes 0 and not -1.
    EXPECT_EQ(t.s.dig_psi, 0);
}

TEST(ParameterFile, EveryKeyReachesItsSetting) {
    // GRID_SPACING appears twice on purpose, with different values.
    const Outcome r = read_params(
        "BICELLE_PHAGE: 1.0\nMOLAR_RATIO: 3.5\nGRID_TYPE: 2\nGRID_SPACING: 0.25\n"
        "LIPID_CONCENTRATION: 0.1\nPROTON_FLAG: 1\nROTATE_FLAG: 7\nNHerror: 2.5\n"
        "PRINT_EIGEN: 2\nGRID_SPACING: 0.75\n");
    EXPECT_EQ(r.err, "");
    EXPECT_DOUBLE_EQ(r.s.bic_phage, 1.0);
    EXPECT_DOUBLE_EQ(r.s.molar_ratio, 3.5);
    EXPECT_DOUBLE_EQ(r.s.grid_spacing, 0.75);  // the last line for a key wins
    EXPECT_DOUBLE_EQ(r.s.concentration, 0.1);
    EXPECT_EQ(r.s.H_flag, 1);
    EXPECT_DOUBLE_EQ(r.s.rotate_ok, 7.0);
    EXPECT_DOUBLE_EQ(r.s.nherror, 2.5);
    EXPECT_EQ(r.s.pr_eigen, 2);
}

TEST(ParameterFile, ChargedMediumKeys) {
    const Outcome none = read_params("ANISOTROPIC_MEDIUM: 2\n");
    EXPECT_EQ(none.s.electrostatic, 0);
    EXPECT_EQ(none.s.medium_charge, -6.0);  // the medium's default
    EXPECT_EQ(read_params("ANISOTROPIC_MEDIUM: 1\n").s.medium_charge, 0.0);
    // A charge of 0 that is written out must survive, although this medium's default is -6. "Not
    // given" therefore cannot be stored as 0.
    EXPECT_EQ(read_params("ANISOTROPIC_MEDIUM: 2\nMEDIUM_CHARGE: 0\n").s.medium_charge, 0.0);
    const Outcome r = read_params(
        "ELECTROSTATIC: 1.9\nIONIC_STRENGTH: 0.15\nPH: 6.5\nTEMPERATURE: 310\n"
        "MEDIUM_CHARGE: -4.5\n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.s.electrostatic, 1);
    EXPECT_DOUBLE_EQ(r.s.ionic_strength, 0.15);
    EXPECT_DOUBLE_EQ(r.s.ph, 6.5);
    EXPECT_DOUBLE_EQ(r.s.temperature, 310.0);
    EXPECT_DOUBLE_EQ(r.s.medium_charge, -4.5);
    // nan is refused in the file, which leaves it free to mean "not given" in Settings. The colon
    // belongs to the key as it is read, hence "MEDIUM_CHARGE:" in the text.
    EXPECT_EQ(fatal_of([] { read_params("MEDIUM_CHARGE: nan\n"); }),
              nerror_text("Value out of range for key MEDIUM_CHARGE: ..."));
}

TEST(ParameterFile, EmptyFileKeepsDefaultsAndFixesTheDependentTwo) {
    const Outcome r = read_params("");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.s.liquid_type, 1);
    EXPECT_EQ(r.s.dig_theta, 9);
    EXPECT_DOUBLE_EQ(r.s.atom_radius, 1.4);
    EXPECT_DOUBLE_EQ(r.s.max_obs_dim, 20.0);
}

TEST(ParameterFile, MalformedLinesAndUnknownKeysChangeNothing) {
    const Outcome r =
        read_params("GRID_SPACING: 0.25\nDIGIT_BETA:\n\nFOO: 3\nlipid_concentration: 9\n" +
                    std::string(50, 'K') + " 4\nGRID_SPACING: 0.3");
    // The missing value and the empty line give the first two messages, each quoting its line.
    // FOO, the lower-case key and the key of fifty letters give the last three, which carry no
    // line end and so run together.
    EXPECT_EQ(r.err,
              "Error: Input data in auto file have wrong format\nLine:DIGIT_BETA:\n"
              "Error: Input data in auto file have wrong format\nLine:\n"
              "Error: Wrong input parameter in auto file"
              "Error: Wrong input parameter in auto file"
              "Error: Wrong input parameter in auto file");
    EXPECT_EQ(r.s.dig_theta, 9);
    EXPECT_DOUBLE_EQ(r.s.grid_spacing, 0.3);  // a last line without line end counts
}

TEST(ParameterFile, LongLinesAreReadWhole) {
    // The value starts after 213 characters, so a reader with a short fixed line buffer would cut
    // it off or take it for a line of its own.
    const Outcome r = read_params("GRID_SPACING:" + std::string(200, ' ') + "0.125\n");
    EXPECT_EQ(r.err, "");
    EXPECT_DOUBLE_EQ(r.s.grid_spacing, 0.125);
}

TEST(ParameterFile, ValuesOutOfRangeEndTheRun) {
    // 1e10 and -3e9 do not fit an int, and 1e400 overflows even a double to infinity. Each must
    // stop the run before any conversion to the setting's type.
    for (const char* line : {"DIGIT_ALPHA: 1e10\n", "NHerror: nan\n", "GRID_SPACING: inf\n",
                             "MOLAR_RATIO: 1e400\n", "SELECT_FLAG: -3e9\n"}) {
        const std::string text = line;
        // Cut at the first blank, so the key keeps its colon, as in the message.
        const std::string key = text.substr(0, text.find(' '));
        EXPECT_EQ(fatal_of([&] { read_params(text); }),
                  nerror_text("Value out of range for key " + key + " ..."));
    }
    // The bound applies to the value after truncation: 2147483647.9 is above the largest int but
    // cuts down to exactly that.
    EXPECT_EQ(read_params("DIGIT_ALPHA: 2147483647.9\n").s.dig_phi, 2147483647);
}

Outcome ask(const std::string& answers) {
    Outcome r;
    FilePtr in = file_with(answers);
    Diagnostics d;
    testing::internal::CaptureStdout();
    try {
        // The null file selects the prompts, and the answers come from the stream passed here in
        // place of stdin.
        read_auto(nullptr, r.s, in.get(), d);
    } catch (...) {
        std::fflush(stdout);
        // The capture has to be ended before the exception leaves, because googletest allows only
        // one capture of stdout at a time and the next ask would abort.
        r.err = testing::internal::GetCapturedStdout();
        throw;
    }
    std::fflush(stdout);
    r.err = testing::internal::GetCapturedStdout();
    return r;
}

TEST(Prompts, AskExactlyTwoQuestions) {
    const Outcome r = ask("2\n0.08\n");
    // The prompts end without a line end and the answers are not echoed, so both questions stand
    // on one line.
    EXPECT_EQ(r.err, "bicelle (1) or phage (2): total lipid/phage concentration [g/ml]: ");
    EXPECT_EQ(r.s.liquid_type, 2);
    EXPECT_DOUBLE_EQ(r.s.concentration, 0.08);
    EXPECT_DOUBLE_EQ(r.s.max_obs_dim, 30.0);
    EXPECT_DOUBLE_EQ(r.s.atom_radius, 1.4);
}

TEST(Prompts, AnswersThatAreNotNumbersKeepTheDefaults) {
    // The empty text stands for input that ends before the first answer.
    for (const char* answers : {"abc\n", ""}) {
        const Outcome r = ask(answers);
        EXPECT_EQ(r.s.liquid_type, 1);
        EXPECT_DOUBLE_EQ(r.s.concentration, 0.05);
    }
}

TEST(Prompts, OtherMediumIsFatal) {
    // The last answer, about 1e20, fits neither 32 nor 64 bits and must not wrap round into a
    // valid choice.
    for (const char* answers : {"3\n", "0\n", "99999999999999999999\n"}) {
        EXPECT_EQ(fatal_of([&] { ask(answers); }),
                  nerror_text("Either 1 (bicelle) or 2 (phage) must be selected..."))
            << answers;
    }
}

TEST(CheckSettings, ImpossibleSettingsInOrder) {
    struct Case {
        // A plain function pointer is enough, since the lambdas below capture nothing.
        void (*change)(Settings&);
        const char* text;
    };
    // Cases that break two settings pin the order of the checks: the medium is reported before
    // GRID_TYPE, that before the digits, those before GRID_SPACING, and further down ELECTROSTATIC
    // before PH and PH before TEMPERATURE. The cases that change only ionic strength, pH,
    // temperature or charge leave ELECTROSTATIC off, so these values are checked even when it is
    // not used.
    const Case cases[] = {
        {[](Settings& s) {
             s.liquid_type = 3;
             s.grid_type = 1;
         },
         "Either 1 (bicelle) or 2 (phage) must be selected..."},
        {[](Settings& s) {
             s.grid_type = 1;
             s.dig_theta = 0;
         },
         "GRID_TYPE must be 2 ..."},
        {[](Settings& s) {
             s.dig_psi = -3;
             s.grid_spacing = 0;
         },
         "DIGIT_BETA, DIGIT_ALPHA and DIGIT_GAMMA must be at least 1 ..."},
        {[](Settings& s) { s.grid_spacing = 0; }, "GRID_SPACING must be greater than 0 ..."},
        {[](Settings& s) { s.grid_spacing = -1; }, "GRID_SPACING must be greater than 0 ..."},
        {[](Settings& s) { s.atom_radius = -0.1; }, "ATOM_RADIUS must not be negative ..."},
        {[](Settings& s) {
             s.electrostatic = 2;
             s.ph = 15;
         },
         "ELECTROSTATIC must be 0 or 1 ..."},
        {[](Settings& s) { s.electrostatic = -1; }, "ELECTROSTATIC must be 0 or 1 ..."},
        {[](Settings& s) { s.ionic_strength = -0.1; },
         "IONIC_STRENGTH must be at least 0.0001 mol/L ..."},
        {[](Settings& s) { s.ionic_strength = 0; },
         "IONIC_STRENGTH must be at least 0.0001 mol/L ..."},
        {[](Settings& s) { s.ionic_strength = 0.99e-4; },
         "IONIC_STRENGTH must be at least 0.0001 mol/L ..."},
        {[](Settings& s) { s.ph = -0.01; }, "PH must lie between 0 and 14 ..."},
        {[](Settings& s) {
             s.ph = 14.5;
             s.temperature = 0;
         },
         "PH must lie between 0 and 14 ..."},
        {[](Settings& s) { s.temperature = 273.0; },
         "TEMPERATURE must lie between 273.15 and 373.15 K ..."},
        {[](Settings& s) { s.temperature = 400.0; },
         "TEMPERATURE must lie between 273.15 and 373.15 K ..."},
        {[](Settings& s) { s.medium_charge = -1000.5; },
         "MEDIUM_CHARGE must lie between -1000 and 1000 ..."},
        {[](Settings& s) { s.medium_charge = 2e300; },
         "MEDIUM_CHARGE must lie between -1000 and 1000 ..."},
    };
    for (const auto& c : cases) {
        // Fresh defaults for every case, so that only the change under test can cause the refusal.
        Settings s;
        c.change(s);
        EXPECT_EQ(fatal_of([&] { check_settings(s); }), nerror_text(c.text));
    }
    // The limits themselves are allowed: a radius of 0, pH 0 and 14, 273.15 and 373.15 K, a charge
    // of -1000 and a strength of 0.0001. The table above refuses values just outside several of
    // them, such as 0.99e-4.
    Settings ok;
    ok.atom_radius = 0.0;
    EXPECT_NO_THROW(check_settings(ok));
    ok.electrostatic = 1;
    ok.ph = 0.0;
    ok.temperature = 373.15;
    ok.medium_charge = -1e3;
    ok.ionic_strength = 1e-4;
    EXPECT_NO_THROW(check_settings(ok));
    // Every ordered comparison with nan is false, so a range check written as "not inside the
    // limits" would wrongly refuse this value.
    ok.medium_charge = std::numeric_limits<double>::quiet_NaN();  // not given
    EXPECT_NO_THROW(check_settings(ok));
    ok.ph = 14.0;
    ok.temperature = 273.15;
    EXPECT_NO_THROW(check_settings(ok));
}

}  // namespace
}  // namespace kavo

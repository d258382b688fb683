// From the settings as given to the settings a run uses: the fixes, the
// checks in their order, the bicelle refinement applied once.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <type_traits>

#include "core/file.h"
#include "input/parameter_file.h"
#include "run/settings_rules.h"
#include "simulation/medium.h"
#include "support/fatal.h"

namespace kavo {
namespace {

// Refining twice does not compile: effective settings are no given ones.
static_assert(!std::is_invocable_v<decltype(&effective_settings), const EffectiveSettings&>);
// The refinement itself is barred in the same way, as it could otherwise run on a ratio it has
// already raised.
static_assert(!std::is_invocable_v<decltype(&refine_bicelle), const EffectiveSettings&, double>);
// Given settings do not turn into effective ones by themselves, so code that takes
// EffectiveSettings cannot be handed values that skipped the fixes.
static_assert(!std::is_convertible_v<const Settings&, const EffectiveSettings&>);

// Goes through a temporary file because the reader takes a FILE*. The rewind must stand between
// writing and reading: it returns to the start, and C requires a reposition when a stream changes
// direction. The reader's diagnostics are dropped.
Settings given(const std::string& text) {
    FilePtr f(std::tmpfile());
    std::fputs(text.c_str(), f.get());
    std::rewind(f.get());
    Settings s;
    Diagnostics ignored;
    read_parameter_file(f.get(), s, ignored);
    return s;
}

EffectiveSettings used(const std::string& text) { return effective_settings(given(text)); }

// Flags 2 and 12 keep the given radius, while 0, 1 and an absent flag put 1.4 in its place. The
// choice uses the final values, so the order of the two lines does not matter.
TEST(EffectiveSettings, SelectFlagDecidesAtomRadiusInAnyOrder) {
    EXPECT_EQ(used("SELECT_FLAG: 2\nATOM_RADIUS: 2.5\n").atom_radius, 2.5);
    EXPECT_EQ(used("ATOM_RADIUS: 2.5\nSELECT_FLAG: 12\n").atom_radius, 2.5);
    EXPECT_EQ(used("SELECT_FLAG: 0\nATOM_RADIUS: 2.5\n").atom_radius, 1.4);
    EXPECT_EQ(used("ATOM_RADIUS: 2.5\nSELECT_FLAG: 1\n").atom_radius, 1.4);
    EXPECT_EQ(used("").atom_radius, 1.4);
    // Given, the value stays as written.
    EXPECT_EQ(given("ATOM_RADIUS: 2.5\n").atom_radius, 2.5);
}

// Medium 2 gives an obstacle size of 30.0 and the calibrated charge. 1.7 is cut to type 1, not
// rounded to 2, and gives 20.0 and no charge.
TEST(EffectiveSettings, TheMediumSetsObstacleSizeAndCharge) {
    const EffectiveSettings phage = used("ANISOTROPIC_MEDIUM: 2\n");
    EXPECT_EQ(phage.max_obs_dim, 30.0);
    EXPECT_EQ(phage.medium_charge, calibrated_phage_charge);
    const EffectiveSettings bicelle = used("ANISOTROPIC_MEDIUM: 1.7\n");
    EXPECT_EQ(bicelle.liquid_type, 1);
    EXPECT_EQ(bicelle.max_obs_dim, 20.0);
    EXPECT_EQ(bicelle.medium_charge, 0.0);
    // A written 0 must win over the phage calibration, so 0 cannot stand for "not given"; NaN
    // does, as the checks below show.
    EXPECT_EQ(used("ANISOTROPIC_MEDIUM: 2\nMEDIUM_CHARGE: 0\n").medium_charge, 0.0);
    EXPECT_EQ(used("MEDIUM_CHARGE: -0.5\n").medium_charge, -0.5);
    EXPECT_EQ(phage.order_parameter, 0.8);
}

// A second refinement would be plain to see: from 4.8789 the same formula gives mol_DHPC = 50 /
// 3761.1 and a ratio of about 7.82.
TEST(EffectiveSettings, RefinesTheBicelleOnceFromTheGivenRatio) {
    const Settings g = given("MOLAR_RATIO: 3.5\n");
    const EffectiveSettings e = effective_settings(g);
    // refine(0.05, 3.5, 20): mol_DHPC = 50 / (3.5 * 677.94 + 453.51) = 50 / 2826.3,
    // ratio = 3.5 * mol_DHPC / (mol_DHPC - 0.005) = 175 / (50 - 14.1315) = 4.87893276831
    // (by hand, in exact fractions).
    EXPECT_NEAR(e.molar_ratio, 4.87893276831, 1e-10);
    // The refined ratio goes only into the returned object. If the input changed too, the next
    // call would start from 4.8789.
    EXPECT_EQ(g.molar_ratio, 3.5);
    // The same given settings give the same effective ones, however often.
    EXPECT_EQ(effective_settings(g).molar_ratio, e.molar_ratio);
    EXPECT_GT(e.radius_bic, 0.0);
    EXPECT_GT(e.step_out_length, 0.0);
    EXPECT_GT(e.order_rel, 0.0);
}

// Each case changes default settings and expects one complete error text. Where a case breaks two
// rules, the message of the earlier check must win, which pins their order.
TEST(CheckSettings, ImpossibleSettingsInOrder) {
    struct Case {
        void (*change)(Settings&);
        const char* text;
    };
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
        {[](Settings& s) {
             // Flag 2 is needed to reach this check: under the default flag the radius becomes 1.4
             // and -0.1 would pass.
             s.select_flag = 2;
             s.atom_radius = -0.1;
         },
         "ATOM_RADIUS must not be negative ..."},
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
        {[](Settings& s) {
             s.medium_charge = 2e300;
             s.concentration = 0.0;
         },
         "MEDIUM_CHARGE must lie between -1000 and 1000 ..."},
        // The bicelle refinement comes after the checks.
        {[](Settings& s) { s.concentration = 0.001; },
         "LIPID_CONCENTRATION too low: no bicelles can form ..."},
    };
    for (const auto& c : cases) {
        Settings s;
        c.change(s);
        EXPECT_EQ(kavo_test::fatal_text([&] { check_settings(s); }),
                  kavo_test::nerror_text(c.text));
    }
    Settings ok;
    ok.select_flag = 2;
    ok.atom_radius = 0.0;
    EXPECT_NO_THROW(check_settings(ok));
    // The limits themselves are allowed: an ionic strength of 1e-4 passes, while 0.99e-4 above is
    // refused. The changes pile up on one object, so select_flag stays 2 to the end.
    ok.electrostatic = 1;
    ok.ph = 0.0;
    ok.temperature = 373.15;
    ok.medium_charge = -1e3;
    ok.ionic_strength = 1e-4;
    EXPECT_NO_THROW(check_settings(ok));
    // NaN compares false with both limits, so a range test written as "not inside" would refuse it
    // unless NaN is let through first.
    ok.medium_charge = std::numeric_limits<double>::quiet_NaN();  // not given
    EXPECT_NO_THROW(check_settings(ok));
    ok.ph = 14.0;
    ok.temperature = 273.15;
    EXPECT_NO_THROW(check_settings(ok));
    // The surface modes take 1.4 whatever is given.
    Settings surface;
    // With the default flag this radius is not used, so a negative one must not stop the run.
    surface.atom_radius = -5.0;
    EXPECT_NO_THROW(check_settings(surface));
}

}  // namespace
}  // namespace kavo

/*
 * Checks how the settings of a medium become derived quantities and lists of obstacle positions,
 * and which settings end the run. The refinement tests compare numbers and error texts for good
 * and bad concentrations. The layout tests pass a smallest and a largest distance and read the
 * lists back from the model, whose filled or empty state tells which obstacle shapes are in use.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "core/error.h"
#include "pipeline.h"
#include "support/fatal.h"

namespace kavo {
namespace {

using kavo_test::fatal_text;
using kavo_test::nerror_text;

TEST(RefineBicelle, DefaultsGiveTheDerivedQuantities) {
    // Reference values: tests/oracle/simulation_oracle.py, refine(0.05, 3.0, 20.0).
    const BicelleRefinement s = refine_bicelle(Settings{}, 20.0);
    EXPECT_DOUBLE_EQ(s.molar_ratio, 3.993254062803238);
    EXPECT_DOUBLE_EQ(s.radius_bic, 263.0481113644406);
    EXPECT_DOUBLE_EQ(s.step_out_length, 419.00216728871027);
    EXPECT_DOUBLE_EQ(s.order_rel, 0.2384578540439996);
    // These looser checks tie the exact values to their rounded forms: 263.048 lies within 0.05 of
    // 263.0.
    EXPECT_NEAR(s.molar_ratio, 3.993, 5e-4);
    EXPECT_NEAR(s.radius_bic, 263.0, 0.05);
    EXPECT_NEAR(s.step_out_length, 419.0, 0.05);
    EXPECT_NEAR(s.order_rel, 0.2385, 5e-5);
    // The free short-chain lipid raises the ratio.
    EXPECT_GT(s.molar_ratio, 3.0);
}

TEST(RefineBicelle, RefusesMediaThatCannotForm) {
    const std::string too_low =
        nerror_text("LIPID_CONCENTRATION too low: no bicelles can form ...");
    const std::string not_positive = nerror_text("LIPID_CONCENTRATION must be greater than 0 ...");
    // Type 1 reports zero and negative concentrations with the same text as one that is merely too
    // low, while type 2 has its own text for them. The value 0.003 is refused for type 1 and
    // accepted for type 2.
    struct Case {
        int liquid_type;
        double concentration;
        std::string expected;  // empty: accepted
    } cases[] = {
        {1, 0.003, too_low},  // mol_DHPC = 0.0012 mol/l
        {1, 0.0, too_low},      {1, -0.05, too_low},
        {1, 0.013, ""},  // mol_DHPC = 0.00524 mol/l
        {2, 0.0, not_positive}, {2, -1.0, not_positive},
        {2, 0.003, ""},  // the bicelle limit does not apply to phage
    };
    for (const Case& c : cases) {
        Settings s;
        s.liquid_type = c.liquid_type;
        s.concentration = c.concentration;
        if (c.expected.empty())
            EXPECT_NO_THROW(refine_bicelle(s, 20.0)) << c.concentration;
        else
            EXPECT_EQ(fatal_text([&] { refine_bicelle(s, 20.0); }), c.expected) << c.concentration;
    }
}

TEST(SetupModel, LaysOutPositionsFromTheSmallestDistance) {
    EffectiveSettings s;  // bicelle, spacing 0.5, max_obs_dim 20
    MediumModel m;
    // (15.0 - 10.2) / 0.5 = 9.6: positions 0..9.
    EXPECT_EQ(setup_model(s, 10.2, 15.0, m), 9);
    // The count is the index of the last position, so the list holds one element more than it
    // says.
    EXPECT_EQ(m.no_of_grid_points, 9);
    ASSERT_EQ(m.model_grid.size(), 10u);
    for (int i = 0; i <= 9; ++i) {
        const auto& row = m.model_grid[static_cast<size_t>(i)];
        // The sum is grouped as in the layout code because the comparison is exact, and another
        // grouping could round differently. The last position is 30.2 + 9 * 0.5 = 34.7.
        EXPECT_EQ(row[1], (10.2 + 20.0) + i * 0.5);
        EXPECT_EQ(row[2], 0.0);
        EXPECT_EQ(row[3], 0.0);
    }
    EXPECT_EQ(m.max_abstand, m.model_grid[9][1]);
    EXPECT_NEAR(m.max_abstand, 34.7, 1e-12);
    EXPECT_TRUE(m.model_grid_ph.empty());

    MediumModel single;
    // 4.8 / 5.0 = 0.96 truncates to 0, which still leaves the position at index 0.
    s.grid_spacing = 5.0;
    EXPECT_EQ(setup_model(s, 10.2, 15.0, single), 0);
    EXPECT_EQ(single.model_grid.size(), 1u);
}

TEST(SetupModel, OnlyExactlyOneAddsTheRimList) {
    struct Case {
        int liquid_type;
        double bic_phage;
        bool bilayer, rod;
    } cases[] = {
        {1, 0.0, true, false},       {1, 0.5, true, false}, {1, 2.0, true, false},
        {1, 0.9999999, true, false}, {1, 1.0, true, true},  {2, 0.0, false, true},
    };
    for (const Case& c : cases) {
        EffectiveSettings s;
        s.liquid_type = c.liquid_type;
        s.bic_phage = c.bic_phage;
        // A new model per case, so that a filled list can come from this call alone.
        MediumModel m;
        setup_model(s, 10.2, 15.0, m);
        EXPECT_EQ(!m.model_grid.empty(), c.bilayer) << c.bic_phage;
        EXPECT_EQ(!m.model_grid_ph.empty(), c.rod) << c.bic_phage;
        if (c.rod) {
            EXPECT_EQ(m.no_of_grid_ph_pts, 9);
            ASSERT_EQ(m.model_grid_ph.size(), 10u);
            // The rim list has the same layout as the bilayer list: entry 3 lies at 30.2 + 1.5 =
            // 31.7.
            EXPECT_EQ(m.model_grid_ph[3][1], (10.2 + 20.0) + 3 * 0.5);
        }
    }
}

TEST(SetupModel, RefusesMoreThanAThousandPositions) {
    EffectiveSettings s;
    s.grid_spacing = 0.01;
    MediumModel ok;
    // 9.999 / 0.01 = 999.9: still 1000 positions.
    EXPECT_EQ(setup_model(s, 10.0, 19.999, ok), 999);
    EXPECT_EQ(ok.model_grid.size(), 1000u);
    const std::string msg = nerror_text("Too many obstacle positions: increase GRID_SPACING ...");
    MediumModel m;
    // 10 / 0.01 = 1000 would be the last index, making 1001 positions, one too many.
    EXPECT_EQ(fatal_text([&] { setup_model(s, 10.0, 20.0, m); }), msg);
    // A spacing of 0 gives no finite quotient and ends with the same message.
    s.grid_spacing = 0.0;
    EXPECT_EQ(fatal_text([&] { setup_model(s, 10.0, 20.0, m); }), msg);
}

}  // namespace
}  // namespace kavo

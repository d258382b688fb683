#include <gtest/gtest.h>

#include "pipeline.h"
#include "simulation/scaling.h"

namespace kavo {
namespace {

TEST(CalculateScaling, CountsFreePositions) {
    const EffectiveSettings bic = effective_settings(Settings{});
    int no_pt = 0, no_pt_ph = 0;
    calculate_scaling(bic, 60.0, no_pt, no_pt_ph);
    EXPECT_EQ(no_pt, 718);  // (419.002 - 60) / 0.5 = 718.004
    EXPECT_EQ(no_pt_ph, 0);
    calculate_scaling(bic, 500.0, no_pt, no_pt_ph);
    EXPECT_EQ(no_pt, -161);  // truncated toward zero, not raised to 0

    EffectiveSettings ph;
    ph.liquid_type = 2;
    ph.max_obs_dim = 30.0;
    no_pt = 0;
    calculate_scaling(ph, 60.0, no_pt, no_pt_ph);
    // end_dist = 30 / sqrt(0.05 / 1.46f) = 162.111; a = 264; 264 + 34980 / 60 = 847.
    EXPECT_EQ(no_pt_ph, 847);
    EXPECT_EQ(no_pt, 0);

    EffectiveSettings other = ph;
    other.grid_type = 1;
    no_pt = no_pt_ph = 5;
    calculate_scaling(other, 60.0, no_pt, no_pt_ph);
    EXPECT_EQ(no_pt, 5);
    EXPECT_EQ(no_pt_ph, 5);
}

TEST(CalculateScaling, PhageDensityIsSinglePrecision) {
    EffectiveSettings ph;
    ph.liquid_type = 2;
    ph.max_obs_dim = 30.0;
    ph.concentration = 0.07073;
    ph.grid_spacing = 0.1;
    int no_pt = 0, no_pt_ph = 0;
    calculate_scaling(ph, 0.0, no_pt, no_pt_ph);
    // With 1.46f = 1.4600000381469727: end_dist = 136.3000011, a = 1063,
    // 1063 + 565516 * (0.1 / 30) = 2948.05. With 1.46 in double end_dist is
    // 136.2999993, a = 1062 and the count would be 2943.
    EXPECT_EQ(no_pt_ph, 2948);
}

TEST(CalculateScaling, DiluteRodsDoNotOverflow) {
    EffectiveSettings ph;
    ph.liquid_type = 2;
    ph.max_obs_dim = 30.0;
    ph.concentration = 1e-6;  // a = 72438: a * (a + 1) exceeds 32 bits
    int no_pt = 0, no_pt_ph = 0;
    calculate_scaling(ph, 0.0, no_pt, no_pt_ph);
    // python: a = int((30/math.sqrt(1e-6/1.4600000381469727) - 30)/0.5);
    //         int(a + (a*(a+1)/2.0)*(0.5/30))
    EXPECT_EQ(no_pt_ph, 43800240);
}

}  // namespace
}  // namespace kavo

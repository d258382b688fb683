// Da(NH) and R of an analysed tensor, worked out by hand.
#include <gtest/gtest.h>

#include "analysis/tensor_analysis.h"

namespace kavo {
namespace {

TEST(TensorFigures, DaNhAndRhombicityOfADiagonalTensor) {
    // Szz 3e-4, Sxx - Syy 1e-4: Sxx = -1e-4, Syy = -2e-4. By magnitude
    // Azz = 3e-4, Ayy = -2e-4, Axx = -1e-4; Da = (Azz - (Axx + Ayy) / 2) / 3
    // = 1.5e-4, Dr = (Axx - Ayy) / 3 = 1e-4 / 3, R = 2/9.
    const TensorAnalysis t = analyse_tensor({3e-4, 1e-4, 0.0, 0.0, 0.0});
    EXPECT_NEAR(t.da, 1.5e-4, 1e-18);
    EXPECT_NEAR(t.dr, 1e-4 / 3.0, 1e-18);
    EXPECT_NEAR(t.r, 2.0 / 9.0, 1e-12);
    EXPECT_NEAR(t.da_nh_hz, 1.5e-4 * 21523.110491698444, 1e-9);
    // The same tensor turned by 90 degrees about z (x and y swapped): R keeps.
    EXPECT_NEAR(analyse_tensor({3e-4, -1e-4, 0.0, 0.0, 0.0}).r, 2.0 / 9.0, 1e-12);
}

TEST(TensorFigures, NoTensorHasRhombicityZero) {
    const TensorAnalysis t = analyse_tensor({0.0, 0.0, 0.0, 0.0, 0.0});
    EXPECT_EQ(t.da, 0.0);
    EXPECT_EQ(t.r, 0.0);
    EXPECT_EQ(t.da_nh_hz, 0.0);
    EXPECT_EQ(rhombicity(0.0, 1.0), 0.0);
    EXPECT_EQ(rhombicity(-2.0, 1.0), -0.5);
}

}  // namespace
}  // namespace kavo

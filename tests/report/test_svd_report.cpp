// Gathering of the measured couplings and the SVD fit.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "comparison/svd_fit.h"
#include "report/svd_report.h"

namespace kavo {
namespace {

const std::string range_head =
    "Predicted residual dipolar couplings not within the experimental range:\n";
// Compared character by character with the captured output, so the leading blank and the spelling
// must match what the fit prints.
const std::string singular = " the a matrix is singular above expactation\n";

struct Vec {
    double x, y, z;
};

// Lengths differ on purpose: only the direction counts. Eight directions for five unknowns leave
// the fit overdetermined.
const Vec eight_vectors[8] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1},    {1, 1, 0},
                              {1, 0, 1}, {0, 1, 1}, {1, -1, 0.5}, {0.3, 0.2, -1}};

// N-H couplings of saupe (5e-4, 3e-4, 1e-4, -2e-4, 0.7e-4) for the eight vectors,
// in single precision (computed independently with the unit-vector formula).
const double eight_couplings[8] = {-2.152311086654663, -8.609244346618652,      10.761555671691895,
                                   -3.228466749191284, -1.1667702030300248e-15, 2.582773447036743,
                                   -8.083124160766602, 11.028213500976562};
// Order of the elements: zz, xx-yy, xy, xz, yz. The third vector, along z, gives 21523.11 * 5e-4 =
// 10.76; the first, along x, gives 21523.11 * (-5e-4 + 3e-4) / 2 = -2.15.
const Saupe eight_saupe{5.0e-4, 3.0e-4, 1.0e-4, -2.0e-4, 0.7e-4};

// Both arrays must hold at least n entries. The vector is filled in after push, and has_vector
// must be set or setup_svd leaves the record out.
Couplings records(const Vec* v, const double* dc, int n, int type = 0) {
    Couplings c;
    for (int i = 0; i < n; ++i) {
        c.push(10 + i, dc[i], type);
        c.coor_x.back() = v[i].x;
        c.coor_y.back() = v[i].y;
        c.coor_z.back() = v[i].z;
        c.has_vector.back() = 1;
    }
    return c;
}

// Gathers, fits and returns only what svd_simple prints, since the capture starts after setup_svd.
// The flush moves C-buffered output into the capture before it is read.
std::string run_fit(const Couplings& c, Saupe& saupe, int* count = nullptr) {
    SvdInput in;
    const int m = setup_svd(c, EffectiveSettings{}, in);
    testing::internal::CaptureStdout();
    const int used = svd_simple(in, saupe);
    std::fflush(stdout);
    EXPECT_EQ(used, m);
    if (count) *count = m;
    return testing::internal::GetCapturedStdout();
}

TEST(SetupSvd, TakesMeasuredCouplingsWithVector) {
    Couplings c;
    const struct {
        double dc;
        int type;
        // The second record is dropped for its value of 1000 and the fourth for its missing
        // vector. That -2000 stays shows that the limit is not on the magnitude.
        char vec;
    } recs[] = {{-8.5, 0, 1}, {1000.0, 0, 1}, {999.99, 2, 1}, {4.0, 1, 0}, {-2000.0, 3, 1}};
    for (const auto& r : recs) {
        c.push(1, r.dc, r.type);
        c.coor_x.back() = 0.25;
        c.coor_y.back() = -1.5;
        c.coor_z.back() = 0.1;
        c.has_vector.back() = r.vec;
    }
    EffectiveSettings settings;
    settings.nherror = 2.0;
    SvdInput in;
    in.x1.assign(7, 9.0f);  // stale content is replaced
    ASSERT_EQ(setup_svd(c, settings, in), 3);
    ASSERT_EQ(in.count(), 3);
    EXPECT_EQ(in.dc2, (std::vector<float>{-8.5f, 999.99f, -2000.0f}));
    EXPECT_EQ(in.x1, (std::vector<float>(3, 0.25f)));
    EXPECT_EQ(in.y1, (std::vector<float>(3, -1.5f)));
    EXPECT_EQ(in.z1, (std::vector<float>(3, 0.1f)));
    // The stored vector goes into the first end as it is; the second end stays at the origin.
    EXPECT_EQ(in.x2, (std::vector<float>(3, 0.0f)));
    EXPECT_EQ(in.y2, (std::vector<float>(3, 0.0f)));
    EXPECT_EQ(in.z2, (std::vector<float>(3, 0.0f)));
    // maxDIPCOUP * radiusInCubeDCTypes and |nherror / dcNORMFACTORS| of types 0, 2, 3.
    EXPECT_EQ(in.dcmax_val[0], 21523.111328125f);
    // Index 1 is the second coupling kept, of type 2, not type 1. The product is formed in double
    // and narrowed once, as the exact comparison requires; its negative sign is kept.
    EXPECT_EQ(in.dcmax_val[1], static_cast<float>(-15196.281506272859 * 0.28196192632863554));
    EXPECT_EQ(in.dcmax_val[2], static_cast<float>(6124.316236257224 * 0.42601516310913484));
    EXPECT_EQ(in.error[0], 2.0f);
    // The N-H error is scaled to the coupling's type: 2.0 / 5.023 is about 0.398 Hz.
    EXPECT_EQ(in.error[1], static_cast<float>(2.0 / 5.0231625890264935));
    EXPECT_EQ(in.error[2], static_cast<float>(2.0 / 8.249400137058982));
}

TEST(SvdSimple, ExactCouplingsFitBack) {
    Saupe saupe{};
    EXPECT_EQ(run_fit(records(eight_vectors, eight_couplings, 8), saupe),
              "# of DC: 8\n" + range_head);
    for (int k = 0; k < 5; ++k) EXPECT_NEAR(saupe[k], eight_saupe[k], 1e-11) << k;
}

TEST(SvdSimple, RaisedCouplingListsTheTwoOutliers) {
    // Exact rational least squares on the same rows gives these back-calculated values.
    double dc[8];
    for (int i = 0; i < 8; ++i) dc[i] = eight_couplings[i];
    dc[3] += 5.0;
    Saupe saupe{};
    // Each line ends in upper bound, fitted value and lower bound, with an error of 1.5 here.
    // Coupling 3 is now -3.228467 + 5 = 1.771533, so its range is 0.271533 to 3.271533 and the
    // fitted 0.245694 falls just below it.
    EXPECT_EQ(run_fit(records(eight_vectors, dc, 8), saupe),
              "# of DC: 8\n" + range_head +
                  "3: 1.771533  1.771533  3.271533  >  0.245694  >  0.271533\n"
                  "6: -8.083124  -8.083124  -6.583124  >  -9.844122  >  -9.583124\n");
    // Least-squares tensor of the raised set (same exact solution).
    const Saupe expected{4.702667605788415e-4, 2.6592964829462326e-4, 2.465487453137852e-4,
                         -1.5685962897795262e-4, 2.6435417076076506e-5};
    for (int k = 0; k < 5; ++k) EXPECT_NEAR(saupe[k], expected[k], 1e-11) << k;
}

TEST(SvdSimple, ParallelVectorsAreSingular) {
    // Rank 1: four singular values dropped, more than |5 - 6|. The minimum-norm
    // solution still reproduces the common coupling.
    const Vec v[6] = {{1, 2, 3}, {2, 4, 6}, {0.5, 1, 1.5}, {-1, -2, -3}, {3, 6, 9}, {1, 2, 3}};
    const double dc[6] = {7, 7, 7, 7, 7, 7};
    Saupe saupe{};
    EXPECT_EQ(run_fit(records(v, dc, 6), saupe), "# of DC: 6\n" + singular + range_head);
}

TEST(SvdSimple, UnphysicalFitSkipsTheRangeListing) {
    // -30 kHz on every N-H bond needs order elements far beyond the physical bounds.
    double dc[8];
    // 30000 / 21523.11 is about 1.39, while an order element cannot exceed 1 in size.
    for (double& d : dc) d = -30000.0;
    Saupe saupe{};
    EXPECT_EQ(run_fit(records(eight_vectors, dc, 8), saupe), "# of DC: 8\n");
    for (double s : saupe) EXPECT_TRUE(std::isfinite(s));
}

TEST(SvdSimple, FewCouplingsDoNotFail) {
    // Below five couplings the missing singular values are expected: no warning.
    for (int m = 1; m <= 5; ++m) {
        Saupe saupe{};
        // Starting at the third entry, five couplings reach index 6, still inside the arrays. Only
        // the start of the output is compared, since range lines may follow the heading.
        const std::string out = run_fit(records(eight_vectors + 2, eight_couplings + 2, m), saupe);
        EXPECT_EQ(out.rfind("# of DC: " + std::to_string(m) + "\n" + range_head, 0), 0u) << out;
        EXPECT_EQ(out.find(singular), std::string::npos) << m;
        for (double s : saupe) EXPECT_TRUE(std::isfinite(s)) << m;
    }
    // Empty input still prints its count and returns 0; the values left in saupe are not checked.
    Saupe saupe{1, 1, 1, 1, 1};
    testing::internal::CaptureStdout();
    EXPECT_EQ(svd_simple(SvdInput{}, saupe), 0);
    std::fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout().rfind("# of DC: 0\n", 0), 0u);
}

TEST(SvdSimple, ZeroLengthVectorGivesNotANumber) {
    Vec v[6];
    double dc[6];
    for (int i = 0; i < 6; ++i) {
        v[i] = eight_vectors[i];
        dc[i] = eight_couplings[i];
    }
    // Normalising this vector gives 0/0, and the fit spreads the NaN to the tensor. The record
    // still counts among the six because has_vector is set.
    v[2] = {0, 0, 0};
    Saupe saupe{};
    const std::string out = run_fit(records(v, dc, 6), saupe);
    // Comparisons with NaN are false, so no coupling is listed under the heading.
    EXPECT_EQ(out, "# of DC: 6\n" + range_head);
    EXPECT_TRUE(std::isnan(saupe[0]));
}

}  // namespace
}  // namespace kavo

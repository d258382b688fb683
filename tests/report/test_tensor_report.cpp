/*
 * Checks the tensor analysis both as printed text, compared character by character, and as
 * numbers. run_analysis sends five Saupe elements through analyzeSaupe and print_eigensystem and
 * returns the captured stdout, while the caller keeps the TensorAnalysis for numeric checks.
 * report builds the expected text around the lines that vary, so a change of layout is made there
 * once. The last two tests call pca_tensor and print_analyzation directly, with inputs chosen by
 * hand.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "analysis/tensor_analysis.h"
#include "report/tensor_report.h"

namespace kavo {
namespace {

// The flush comes before the capture is read, because text still in the stdio buffer would be
// missing from the returned string. analyzeSaupe fills t and print_eigensystem reads it, so the
// two calls cannot be swapped.
std::string run_analysis(const Saupe& s, TensorAnalysis& t, int pr_eigen) {
    testing::internal::CaptureStdout();
    const int rc = analyzeSaupe(s, t);
    print_eigensystem(pr_eigen, s, t.eigVal, t.eigVec);
    std::fflush(stdout);
    EXPECT_EQ(rc, 0);
    return testing::internal::GetCapturedStdout();
}

std::string report(const char* da_line, const char* alpha, const char* beta, const char* gamma) {
    return std::string("\nMagnitude of alignment tensor\n==============================\n") +
           da_line + "\n\n" +
           "\nOrientation of alignment tensor\n"
           "(Euler angles [deg.] for 4 equivalent orientations)\n"
           "==================================================\n" +
           alpha + "\n" + beta + "\n" + gamma + "\n\n";
}

// The elements are Szz, Sxx - Syy, Sxy, Sxz and Syz, as the matrix expected below shows. With a
// trace of zero, Sxx = (-5 + 3) / 2 = -1 and Syy = (-5 - 3) / 2 = -4, in units of 1e-4.
const Saupe worked{5.0e-4, 3.0e-4, 1.0e-4, -2.0e-4, 0.7e-4};

const std::string worked_report = report("Da(NH) =  6.0 [Hz]     R = Dr/Da = 0.397",
                                         "alpha   :   330.31   150.31   209.69    29.69  ",
                                         "beta    :    16.63    16.63   163.37   163.37  ",
                                         "gamma   :     8.09     8.09   188.09   188.09  ");

// The eigenvalues stand by falling magnitude. Each column below them is one eigenvector, its rows
// the molecular x, y and z components; the z axis has 0.9582 in the last row, and acos(0.9582) =
// 16.63 degrees is the beta of the report.
const std::string worked_eigen_tail =
    "eigenvalues (Azz,Ayy,Axx)\n"
    "5.620871e-04  -4.482068e-04  -1.138803e-04  \n"
    "eigenvectors (z,y,x)\n"
    "-2.833577e-01  -3.475956e-01  8.938041e-01  \n"
    "4.026251e-02  9.268693e-01  3.732187e-01  \n"
    "9.581687e-01  -1.417412e-01  2.486405e-01  \n"
    "\n";

TEST(Report, WorkedExampleWithMatrix) {
    TensorAnalysis t;
    const std::string out = run_analysis(worked, t, 2);
    EXPECT_EQ(out, worked_report +
                       "\neigensystem\n===========\n"
                       "saupe matrix\n"
                       "-1.000000e-04  1.000000e-04  -2.000000e-04  \n"
                       "1.000000e-04  -4.000000e-04  7.000000e-05  \n"
                       "-2.000000e-04  7.000000e-05  5.000000e-04  \n" +
                       worked_eigen_tail);
    // As the trace is zero, Da is half of Azz: 5.6209e-4 / 2 = 2.8104e-4. Dr is (Axx - Ayy) / 3 =
    // (-1.1388 + 4.4821) / 3 = 1.1144, times 1e-4, and their ratio is the 0.397 of the report.
    EXPECT_NEAR(t.da, 2.81044e-4, 1e-9);
    EXPECT_NEAR(t.dr, 1.11442e-4, 1e-9);
    EXPECT_NEAR(t.eigVal[0], 5.620871e-4, 1e-10);
}

// Of the flags tried, 0 and -1 leave the eigensystem out, 1 and 3 print it without the Saupe
// matrix, and 2 alone adds the matrix. One t serves all the calls, so leftovers of an earlier
// analysis must not show.
TEST(Report, EigenSectionFlags) {
    TensorAnalysis t;
    const std::string plain = "\neigensystem\n===========\n" + worked_eigen_tail;
    EXPECT_EQ(run_analysis(worked, t, 0), worked_report);
    EXPECT_EQ(run_analysis(worked, t, -1), worked_report);
    EXPECT_EQ(run_analysis(worked, t, 1), worked_report + plain);
    EXPECT_EQ(run_analysis(worked, t, 3), worked_report + plain);
}

struct ReportCase {
    const char* name;
    Saupe saupe;
    std::string expected;
};

TEST(Report, SpecialTensors) {
    const ReportCase cases[] = {
        {"axial along z",
         {1.0e-3, 0, 0, 0, 0},
         report("Da(NH) =  10.8 [Hz]     R = Dr/Da = 0.000",
                "alpha   :     0.00   180.00     0.00   180.00  ",
                "beta    :     0.00     0.00   180.00   180.00  ",
                "gamma   :     0.00     0.00     0.00     0.00  ")},
        {"equal magnitudes",
         {1.0e-3, 1.0e-3, 0, 0, 0},
         report("Da(NH) =  -10.8 [Hz]     R = Dr/Da = 0.667",
                "alpha   :    90.00   270.00    90.00   270.00  ",
                "beta    :    90.00    90.00    90.00    90.00  ",
                "gamma   :    90.00    90.00   270.00   270.00  ")},
        {"all zero",
         {0, 0, 0, 0, 0},
         report("Da(NH) =  -0.0 [Hz]     R = Dr/Da = 0.000",
                "alpha   :   180.00     0.00     0.00   180.00  ",
                "beta    :    90.00    90.00    90.00    90.00  ",
                "gamma   :   180.00   180.00     0.00     0.00  ")},
    };
    for (const auto& c : cases) {
        TensorAnalysis t;
        EXPECT_EQ(run_analysis(c.saupe, t, 0), c.expected) << c.name;
    }
}

TEST(Report, AxialAndEqualMagnitudeEigenSystems) {
    TensorAnalysis t;
    run_analysis({1.0e-3, 0, 0, 0, 0}, t, 0);
    EXPECT_EQ(t.eigVal[0], 1.0e-3);
    EXPECT_EQ(t.eigVal[1], -5.0e-4);
    EXPECT_EQ(t.eigVal[2], -5.0e-4);
    EXPECT_EQ(t.da, 5.0e-4);
    EXPECT_EQ(t.dr, 0.0);

    run_analysis({1.0e-3, 1.0e-3, 0, 0, 0}, t, 0);
    EXPECT_EQ(t.eigVal[0], -1.0e-3);  // the solver's order is kept for |-1e-3| = |1e-3|
    EXPECT_EQ(t.eigVal[1], 1.0e-3);
    EXPECT_EQ(t.eigVal[2], 0.0);
    // z axis is the molecular y axis, y axis the molecular z axis
    EXPECT_EQ(t.eigVec[1][0], 1.0);
    EXPECT_EQ(t.eigVec[2][1], 1.0);
    EXPECT_EQ(t.eigVec[0][2], 1.0);

    // The zero tensor gives Da = -0.0, which the report prints with its minus sign. EXPECT_EQ
    // takes -0.0 and 0.0 as equal, so only signbit tells them apart.
    run_analysis({0, 0, 0, 0, 0}, t, 0);
    EXPECT_EQ(t.da, 0.0);
    EXPECT_TRUE(std::signbit(t.da));
}

TEST(Report, PcaTensorOrdersAndSigns) {
    // Eigenvalues ordered |zz| >= |yy| >= |xx|: -0.6, 0.4, 0.2. By hand:
    // Da = (Azz - (Axx + Ayy) / 2) / 3 = (-0.6 - 0.3) / 3 = -0.3,
    // Dr = (Axx - Ayy) / 3 = (0.2 - 0.4) / 3 = -1/15.
    double da = 0, dr = 0;
    const double sorted[3] = {-0.6, 0.4, 0.2};
    pca_tensor(sorted, da, dr);
    EXPECT_DOUBLE_EQ(da, -0.3);
    EXPECT_DOUBLE_EQ(dr, -1.0 / 15.0);
    // Unsorted input is ordered the same way first.
    const double unsorted[3] = {0.2, -0.6, 0.4};
    double da2 = 0, dr2 = 0;
    pca_tensor(unsorted, da2, dr2);
    // Exact equality holds because both inputs are brought into the same order before the same
    // arithmetic.
    EXPECT_EQ(da2, da);
    EXPECT_EQ(dr2, dr);
}

TEST(Report, RatioNotClippedAndNegativeDa) {
    const double ang[4] = {0, 0, 0, 0};
    testing::internal::CaptureStdout();
    // Eigenvalues in order keep Dr/Da between 0 and 2/3. These values cannot come from such a
    // tensor, and 2.0e-4 / -1.0e-4 must still be printed as -2.000.
    print_analyzation(-1.0e-4, 2.0e-4, ang, ang, ang);
    std::fflush(stdout);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Da(NH) =  -2.2 [Hz]     R = Dr/Da = -2.000\n\n"), std::string::npos) << out;
}

}  // namespace
}  // namespace kavo

/*
 * Prints a tensor's magnitude, its four equivalent sets of Euler angles and, on request, its
 * eigen-system. The functions mostly lay out an analysis that is already filled in; analyzeSaupe
 * is the exception and makes the analysis first. print_tensor joins the sections and passes the
 * order vector along, which is needed only when the matrix is printed.
 */
#include "report/tensor_report.h"

#include "analysis/tensor_analysis.h"

namespace kavo {

int print_analyzation(double da, double dr, const double alphalist[4], const double betalist[4],
                      const double gammalist[4], std::FILE* out) {
    std::fprintf(out, "\nMagnitude of alignment tensor\n");
    std::fprintf(out, "==============================\n");
    // Both values are narrowed to float before they are rounded for print, so a value close to a
    // rounding boundary can show another last digit than the double would.
    const float daHz = static_cast<float>(da_nh_hz(da));
    const float R = static_cast<float>(rhombicity(da, dr));
    std::fprintf(out, "Da(NH) =  %.1f [Hz]     R = Dr/Da = %.3f\n\n", static_cast<double>(daHz),
                 static_cast<double>(R));

    std::fprintf(out, "\nOrientation of alignment tensor\n");
    std::fprintf(out, "(Euler angles [deg.] for 4 equivalent orientations)\n");
    std::fprintf(out, "==================================================\n");
    std::fprintf(out, "alpha   :  ");
    // Column k of the alpha, beta and gamma rows together is one orientation.
    for (int k = 0; k < 4; ++k) std::fprintf(out, "%7.2f  ", alphalist[k]);
    std::fprintf(out, "\nbeta    :  ");
    for (int k = 0; k < 4; ++k) std::fprintf(out, "%7.2f  ", betalist[k]);
    std::fprintf(out, "\ngamma   :  ");
    for (int k = 0; k < 4; ++k) std::fprintf(out, "%7.2f  ", gammalist[k]);
    std::fprintf(out, "\n\n");
    return 0;
}

void print_eigensystem(int flag, const Saupe& saupe, const double eigVal[3],
                       const double eigVec[3][3], std::FILE* out) {
    // A flag of zero or less prints nothing, 1 the eigenvalues and eigenvectors, and 2 the matrix
    // ahead of them.
    if (flag > 0) {
        std::fprintf(out, "\neigensystem\n");
        std::fprintf(out, "===========\n");
    }
    if (flag == 2) {
        double S[3][3] = {};
        order_matrix(saupe, S);
        std::fprintf(out, "saupe matrix\n");
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j) std::fprintf(out, "%e  ", S[i][j]);
            std::fprintf(out, "\n");
        }
    }
    if (flag > 0) {
        // The values are printed as stored, z first: eigVal[0] is Azz and eigVal[2] is Axx.
        std::fprintf(out, "eigenvalues (Azz,Ayy,Axx)\n");
        for (int k = 0; k < 3; ++k) std::fprintf(out, "%e  ", eigVal[k]);
        std::fprintf(out, "\n");
        std::fprintf(out, "eigenvectors (z,y,x)\n");
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j) std::fprintf(out, "%e  ", eigVec[i][j]);
            std::fprintf(out, "\n");
        }
        std::fprintf(out, "\n");
    }
}

void print_tensor(const TensorAnalysis& t, int pr_eigen, const Saupe& saupe, std::FILE* out) {
    print_analyzation(t.da, t.dr, t.alphalist, t.betalist, t.gammalist, out);
    print_eigensystem(pr_eigen, saupe, t.eigVal, t.eigVec, out);
}

// The analysis is left in `result` for the caller. The text goes to standard output, and the
// eigen-system is not printed.
int analyzeSaupe(const Saupe& saupe, TensorAnalysis& result) {
    result = analyse_tensor(saupe);
    print_analyzation(result.da, result.dr, result.alphalist, result.betalist, result.gammalist);
    return 0;
}

}  // namespace kavo

#include "analysis/tensor_analysis.h"

#include <cmath>
#include <cstddef>
#include <cstdio>

#include "analysis/tensor_frames.h"
#include "analysis/eigen_solver.h"

namespace kavo {

namespace {

// Da of the order matrix expressed as an N-H coupling in Hz.
constexpr double da_to_nh_hz = 21523.110491698444;

// The traceless symmetric order matrix, rows and columns x, y, z, written at
// offset `base` (1 for the solver, 0 for printing).
template <std::size_t N>
void order_matrix(const Saupe& saupe, double (*S)[N], int base) {
    const double sxx = -0.5 * (saupe[0] - saupe[1]);
    const double syy = -0.5 * (saupe[0] + saupe[1]);
    const double szz = saupe[0];
    const int x = base, y = base + 1, z = base + 2;
    S[x][x] = sxx;
    S[y][y] = syy;
    S[z][z] = szz;
    S[x][y] = S[y][x] = saupe[2];
    S[x][z] = S[z][x] = saupe[3];
    S[y][z] = S[z][y] = saupe[4];
}

} // namespace

int saupe2euler(const Saupe& saupe, double alphalist[4], double betalist[4],
                double gammalist[4], double eigVec[3][3], double eigVal[3]) {
    for (int k = 0; k < 4; ++k) alphalist[k] = betalist[k] = gammalist[k] = 0.0;

    double S[4][4] = {};
    order_matrix(saupe, S, 1);

    double d[4] = {};
    double v[4][4] = {};
    int nrot = 0;
    jacobirx(S, d, v, nrot);
    sort_eigensystem(d, v);
    eigVec2euler(v, alphalist, betalist, gammalist);

    for (int i = 0; i < 3; ++i) {
        eigVal[i] = d[i + 1];
        for (int j = 0; j < 3; ++j) eigVec[i][j] = v[i + 1][j + 1];
    }
    return 0;
}

int pca_tensor(const double eigVal[3], double& da, double& dr) {
    double d0 = eigVal[0], d1 = eigVal[1], d2 = eigVal[2];
    auto order = [](double& p, double& q) {
        if (std::fabs(q) > std::fabs(p)) {
            const double t = p;
            p = q;
            q = t;
        }
    };
    order(d0, d1);
    order(d0, d2);
    order(d1, d2);
    da = (d0 - 0.5 * (d2 + d1)) / 3.0;
    dr = (d2 - d1) / 3.0;
    return 0;
}

int print_analyzation(double da, double dr, const double alphalist[4],
                      const double betalist[4], const double gammalist[4]) {
    std::printf("\nMagnitude of alignment tensor\n");
    std::printf("==============================\n");
    const float daHz = static_cast<float>(da * da_to_nh_hz);
    const float R = (da == 0.0) ? 0.0f : static_cast<float>(dr / da);
    std::printf("Da(NH) =  %.1f [Hz]     R = Dr/Da = %.3f\n\n", static_cast<double>(daHz),
                static_cast<double>(R));

    std::printf("\nOrientation of alignment tensor\n");
    std::printf("(Euler angles [deg.] for 4 equivalent orientations)\n");
    std::printf("==================================================\n");
    std::printf("alpha   :  ");
    for (int k = 0; k < 4; ++k) std::printf("%7.2f  ", alphalist[k]);
    std::printf("\nbeta    :  ");
    for (int k = 0; k < 4; ++k) std::printf("%7.2f  ", betalist[k]);
    std::printf("\ngamma   :  ");
    for (int k = 0; k < 4; ++k) std::printf("%7.2f  ", gammalist[k]);
    std::printf("\n\n");
    return 0;
}

int analyzeSaupe(const Saupe& saupe, TensorAnalysis& result) {
    double alphalist[4], betalist[4], gammalist[4];
    double eigVec[3][3], eigVal[3];
    saupe2euler(saupe, alphalist, betalist, gammalist, eigVec, eigVal);

    double da = 0.0, dr = 0.0;
    pca_tensor(eigVal, da, dr);
    print_analyzation(da, dr, alphalist, betalist, gammalist);

    for (int i = 0; i < 3; ++i) {
        result.eigVal[i] = eigVal[i];
        for (int j = 0; j < 3; ++j) result.eigVec[i][j] = eigVec[i][j];
    }
    for (int k = 0; k < 4; ++k) {
        result.alphalist[k] = alphalist[k];
        result.betalist[k] = betalist[k];
        result.gammalist[k] = gammalist[k];
    }
    result.da = da;
    result.dr = dr;
    return 0;
}

void print_eigensystem(int flag, const Saupe& saupe, const double eigVal[3],
                       const double eigVec[3][3]) {
    if (flag > 0) {
        std::printf("\neigensystem\n");
        std::printf("===========\n");
    }
    if (flag == 2) {
        double S[3][3] = {};
        order_matrix(saupe, S, 0);
        std::printf("saupe matrix\n");
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j) std::printf("%e  ", S[i][j]);
            std::printf("\n");
        }
    }
    if (flag > 0) {
        std::printf("eigenvalues (Azz,Ayy,Axx)\n");
        for (int k = 0; k < 3; ++k) std::printf("%e  ", eigVal[k]);
        std::printf("\n");
        std::printf("eigenvectors (z,y,x)\n");
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j) std::printf("%e  ", eigVec[i][j]);
            std::printf("\n");
        }
        std::printf("\n");
    }
}

} // namespace kavo

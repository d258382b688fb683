/*
 * Turns the five numbers of an order vector into a full matrix, its principal values and axes, and
 * the figures derived from them. The vector is expanded to a matrix, diagonalised, sorted and
 * passed on for the Euler angles; the sorted values then give da and dr, and these the coupling
 * and the ratio.
 */
#include "analysis/tensor_analysis.h"

#include <cmath>
#include <cstddef>

#include "analysis/eigen_solver.h"
#include "analysis/tensor_frames.h"

namespace kavo {

namespace {

// The traceless symmetric order matrix, rows and columns x, y, z, written at
// offset `base` (1 for the solver, 0 for printing).
template <std::size_t N>
void order_matrix(const Saupe& saupe, double (*S)[N], int base) {
    // A zero trace and the difference Sxx - Syy fix both elements: 2 and 1 give -0.5 and -1.5,
    // which sum with Szz = 2 to zero.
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

}  // namespace

int saupe2euler(const Saupe& saupe, double alphalist[4], double betalist[4], double gammalist[4],
                double eigVec[3][3], double eigVal[3]) {
    for (int k = 0; k < 4; ++k) alphalist[k] = betalist[k] = gammalist[k] = 0.0;

    double S[4][4] = {};
    order_matrix(saupe, S, 1);

    double d[4] = {};
    double v[4][4] = {};
    int nrot = 0;
    jacobirx(S, d, v, nrot);
    sort_eigensystem(d, v);
    // Needs the sorted columns: the largest magnitude is taken as z, the next as y, the smallest
    // as x.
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
    // Values from saupe2euler arrive sorted and pass unchanged; other callers may give them in any
    // order.
    order(d0, d1);
    order(d0, d2);
    order(d1, d2);
    axial_rhombic(d0, d1, d2, da, dr);
    return 0;
}

void axial_rhombic(double azz, double ayy, double axx, double& da, double& dr) {
    // Example: azz = 2, ayy = -1.5, axx = -0.5 give da = 1 and dr = 1/3.
    da = (azz - 0.5 * (axx + ayy)) / 3.0;
    dr = (axx - ayy) / 3.0;
}

TensorAnalysis analyse_tensor(const Saupe& saupe) {
    TensorAnalysis result;
    saupe2euler(saupe, result.alphalist, result.betalist, result.gammalist, result.eigVec,
                result.eigVal);
    pca_tensor(result.eigVal, result.da, result.dr);
    result.da_nh_hz = da_nh_hz(result.da);
    result.r = rhombicity(result.da, result.dr);
    return result;
}

// The third argument selects the template above, so this does not call itself.
void order_matrix(const Saupe& saupe, double S[3][3]) { order_matrix(saupe, S, 0); }

}  // namespace kavo

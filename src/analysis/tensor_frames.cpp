/*
 * Derives four sets of Euler angles from one set of principal axes, because the sign of an
 * eigenvector is arbitrary. The y and z axes are taken with each pair of signs and x is computed
 * from them, so the frames are right-handed whatever the handedness of the input. Each frame is
 * stored in three lists, one per axis, then reassembled as a matrix with indices from 1,
 * normalised and converted.
 */
#include "analysis/tensor_frames.h"

#include <cmath>

#include "analysis/euler_angles.h"

namespace kavo {

// Swapping n and m reverses the product, so the caller's order 1, 2 (y, then z) is what makes x
// complete a right-handed frame.
int cross_productM2(int n, int m, const double matrix[3][3], double product[3]) {
    const double ax = matrix[0][n], ay = matrix[1][n], az = matrix[2][n];
    const double bx = matrix[0][m], by = matrix[1][m], bz = matrix[2][m];
    product[0] = ay * bz - az * by;
    product[1] = az * bx - ax * bz;
    product[2] = ax * by - ay * bx;
    return 1;
}

int add_eigVec_List(double eigVecXlist[4][3], double eigVecYlist[4][3], double eigVecZlist[4][3],
                    int k, const double frame[3][3]) {
    for (int i = 0; i < 3; ++i) {
        // Columns of the frame become rows of the lists; eigVec2euler turns them back.
        eigVecXlist[k][i] = frame[i][0];
        eigVecYlist[k][i] = frame[i][1];
        eigVecZlist[k][i] = frame[i][2];
    }
    return 1;
}

int mirror_solutions(int k, const double frame[3][3], double eigVecXlist[4][3],
                     double eigVecYlist[4][3], double eigVecZlist[4][3]) {
    return add_eigVec_List(eigVecXlist, eigVecYlist, eigVecZlist, k, frame);
}

int make_eigVecList(const double eigVec[3][3], double eigVecXlist[4][3], double eigVecYlist[4][3],
                    double eigVecZlist[4][3]) {
    for (int k = 0; k < 4; ++k)
        for (int i = 0; i < 3; ++i) eigVecXlist[k][i] = eigVecYlist[k][i] = eigVecZlist[k][i] = 0.0;

    // An eigenvector is fixed only up to its sign: the sign pairs of the
    // y and z axes give the four right-handed frames.
    static constexpr double signs[4][2] = {{1.0, 1.0}, {-1.0, 1.0}, {1.0, -1.0}, {-1.0, -1.0}};
    int k = 0;
    for (const auto& sg : signs) {
        double frame[3][3];
        for (int i = 0; i < 3; ++i) {
            // The input holds z in column 0 and y in column 1. Its column 2 is not used, since the
            // sign there need not fit the chosen pair.
            frame[i][1] = sg[0] * eigVec[i][1];
            frame[i][2] = sg[1] * eigVec[i][0];
        }
        double x[3];
        // Flipping one of y and z flips x, flipping both leaves it: y = (0, 1, 0) and z = (0, 0,
        // 1) give x = (1, 0, 0), and -y with z gives (-1, 0, 0).
        cross_productM2(1, 2, frame, x);
        for (int i = 0; i < 3; ++i) frame[i][0] = x[i];
        k += mirror_solutions(k, frame, eigVecXlist, eigVecYlist, eigVecZlist);
    }
    return k;
}

int get_euler(const double M[4][4], double rot_angle[4]) {
    double unit[4][4] = {};
    for (int j = 1; j <= 3; ++j) {
        // A column of zeros has no direction and would divide by zero, so each axis must have a
        // nonzero length.
        const double len = std::sqrt(M[1][j] * M[1][j] + M[2][j] * M[2][j] + M[3][j] * M[3][j]);
        for (int i = 1; i <= 3; ++i) unit[i][j] = M[i][j] / len;
    }
    inv_euler(unit, rot_angle);
    return 0;
}

int eigVec2euler(const double eigVec[4][4], double alphalist[4], double betalist[4],
                 double gammalist[4]) {
    double eigVec_temp[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) eigVec_temp[i][j] = eigVec[i + 1][j + 1];

    double eigVecXlist[4][3], eigVecYlist[4][3], eigVecZlist[4][3];
    make_eigVecList(eigVec_temp, eigVecXlist, eigVecYlist, eigVecZlist);

    // For axes along the coordinate axes, alpha and beta come out as about 0 and 0, 180 and 0, 0
    // and 180, 180 and 180, with gamma 0.
    for (int k = 0; k < 4; ++k) {
        double M[4][4] = {};
        for (int i = 0; i < 3; ++i) {
            M[i + 1][1] = eigVecXlist[k][i];
            M[i + 1][2] = eigVecYlist[k][i];
            M[i + 1][3] = eigVecZlist[k][i];
        }
        double rot_angle[4] = {0.0, 0.0, 0.0, 0.0};
        get_euler(M, rot_angle);
        alphalist[k] = rot_angle[1];
        betalist[k] = rot_angle[2];
        gammalist[k] = rot_angle[3];
    }
    return 0;
}

}  // namespace kavo

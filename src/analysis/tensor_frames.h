// The four equivalent right-handed frames of a tensor's principal axes and
// their Euler angles.
#pragma once

namespace kavo {

// From the sorted eigenvector matrix (indices 1..3; columns z, y, x axes)
// fills the angles of the four frames, entry k for frame k. Returns 0.
int eigVec2euler(const double eigVec[4][4], double alphalist[4], double betalist[4],
                 double gammalist[4]);

// eigVec[0..2][0..2] with column 0 the z and column 1 the y axis. Writes the
// frames (+y,+z), (-y,+z), (+y,-z), (-y,-z), each with X = Y x Z. Returns 4.
int make_eigVecList(const double eigVec[3][3], double eigVecXlist[4][3], double eigVecYlist[4][3],
                    double eigVecZlist[4][3]);

// product = column n x column m of matrix. Returns 1.
int cross_productM2(int n, int m, const double matrix[3][3], double product[3]);

// Stores the frame (columns X, Y, Z) at list position k. Returns 1.
int mirror_solutions(int k, const double frame[3][3], double eigVecXlist[4][3],
                     double eigVecYlist[4][3], double eigVecZlist[4][3]);

// eigVecXlist[k] = column 0, eigVecYlist[k] = column 1, eigVecZlist[k] = column 2.
// Returns 1.
int add_eigVec_List(double eigVecXlist[4][3], double eigVecYlist[4][3], double eigVecZlist[4][3],
                    int k, const double frame[3][3]);

// Normalises the columns of a copy of M[1..3][1..3] and converts it with
// inv_euler; rot_angle[1..3] = alpha, beta, gamma. Returns 0.
int get_euler(const double M[4][4], double rot_angle[4]);

}  // namespace kavo

/*
 * Finds the eigenvalues and eigenvectors of a symmetric 3x3 matrix by repeated plane rotations,
 * then ranks them by magnitude. Each rotation zeroes one element above the diagonal and is also
 * applied to v, which starts as the identity and so ends with the eigenvectors as its columns. The
 * sort takes d and v as the solver leaves them, so it has to run second.
 */
#include "analysis/eigen_solver.h"

#include <cmath>

#include "core/error.h"
#include "core/fatal_texts.h"

namespace kavo {

namespace {

constexpr int n = 3;
constexpr int max_sweeps = 50;

// Since tau = s / (1 + c), the two results equal c * g - s * h and c * h + s * g. Writing them as
// corrections to the old values loses less to rounding.
inline void rotate(double m[4][4], int i, int j, int k, int l, double s, double tau) {
    const double g = m[i][j];
    const double h = m[k][l];
    m[i][j] = g - s * (h + g * tau);
    m[k][l] = h + s * (g - h * tau);
}

}  // namespace

void jacobirx(double a[4][4], double d[4], double v[4][4], int& nrot) {
    double b[4] = {0.0, 0.0, 0.0, 0.0};
    double z[4] = {0.0, 0.0, 0.0, 0.0};

    for (int ip = 1; ip <= n; ++ip) {
        for (int iq = 1; iq <= n; ++iq) v[ip][iq] = 0.0;
        v[ip][ip] = 1.0;
    }
    for (int ip = 1; ip <= n; ++ip) {
        b[ip] = d[ip] = a[ip][ip];
        z[ip] = 0.0;
    }
    nrot = 0;

    for (int i = 1; i <= max_sweeps; ++i) {
        double sm = 0.0;
        for (int ip = 1; ip <= n - 1; ++ip)
            for (int iq = ip + 1; iq <= n; ++iq) sm += std::fabs(a[ip][iq]);
        if (sm == 0.0) return;

        // The first three sweeps pass over small elements: with sm = 0.9 only those above 0.02 are
        // rotated. Later the bar is zero.
        const double tresh = (i < 4) ? 0.2 * sm / (n * n) : 0.0;

        for (int ip = 1; ip <= n - 1; ++ip) {
            for (int iq = ip + 1; iq <= n; ++iq) {
                const double g = 100.0 * std::fabs(a[ip][iq]);
                // The "negligible" tests compare in double on purpose.
                if (i > 4 && std::fabs(d[ip]) + g == std::fabs(d[ip]) &&
                    std::fabs(d[iq]) + g == std::fabs(d[iq])) {
                    a[ip][iq] = 0.0;
                } else if (std::fabs(a[ip][iq]) > tresh) {
                    double h = d[iq] - d[ip];
                    double t;
                    // When h dwarfs the element, theta * theta could overflow, so t takes its
                    // limit 1 / (2 * theta). h cannot be 0 here, because g is positive.
                    if (std::fabs(h) + g == std::fabs(h)) {
                        t = a[ip][iq] / h;
                    } else {
                        // Takes the smaller of the two possible angles, at most 45 degrees. For a
                        // diagonal of 0, 0 and an element of 1, theta = 0 and t = 1, giving -1 and
                        // 1.
                        const double theta = 0.5 * h / a[ip][iq];
                        t = 1.0 / (std::fabs(theta) + std::sqrt(1.0 + theta * theta));
                        if (theta < 0.0) t = -t;
                    }
                    const double c = 1.0 / std::sqrt(1.0 + t * t);
                    const double s = t * c;
                    const double tau = s / (1.0 + c);
                    h = t * a[ip][iq];
                    z[ip] -= h;
                    z[iq] += h;
                    d[ip] -= h;
                    d[iq] += h;
                    a[ip][iq] = 0.0;
                    // Together the three loops visit the one index outside the pair while staying
                    // above the diagonal.
                    for (int j = 1; j <= ip - 1; ++j) rotate(a, j, ip, j, iq, s, tau);
                    for (int j = ip + 1; j <= iq - 1; ++j) rotate(a, ip, j, j, iq, s, tau);
                    for (int j = iq + 1; j <= n; ++j) rotate(a, ip, j, iq, j, s, tau);
                    for (int j = 1; j <= n; ++j) rotate(v, j, ip, j, iq, s, tau);
                    ++nrot;
                }
            }
        }
        // Rebuilding d from the sweep's starting values plus the summed changes keeps rounding
        // errors from piling up.
        for (int ip = 1; ip <= n; ++ip) {
            b[ip] += z[ip];
            d[ip] = b[ip];
            z[ip] = 0.0;
        }
    }
    nrerror(fatal_text::jacobi_iterations);
}

namespace {

// Value and column move together, or the pairs would come apart.
void exchange(double val[4], double vec[4][4], int p, int q) {
    const double tv = val[p];
    val[p] = val[q];
    val[q] = tv;
    for (int i = 1; i <= n; ++i) {
        const double t = vec[i][p];
        vec[i][p] = vec[i][q];
        vec[i][q] = t;
    }
}

}  // namespace

int sort_eigensystem(double eigVal[4], double eigVec[4][4]) {
    double val[4];
    double vec[4][4];
    for (int i = 1; i <= n; ++i) {
        val[i] = eigVal[i];
        for (int j = 1; j <= n; ++j) vec[i][j] = eigVec[i][j];
    }
    // Example: 1, -3, 2 becomes -3, 1, 2, stays so in the second step, and ends as -3, 2, 1.
    if (std::fabs(val[2]) > std::fabs(val[1])) exchange(val, vec, 1, 2);
    if (std::fabs(val[3]) > std::fabs(val[1])) exchange(val, vec, 1, 3);
    if (std::fabs(val[3]) > std::fabs(val[2])) exchange(val, vec, 2, 3);
    for (int i = 1; i <= n; ++i) {
        eigVal[i] = val[i];
        for (int j = 1; j <= n; ++j) eigVec[i][j] = vec[i][j];
    }
    return 0;
}

}  // namespace kavo

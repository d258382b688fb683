/*
 * Finds how a tensor of fixed principal values must be oriented to match measured couplings best
 * in the least-squares sense. fit_orientation turns Da and R into the three principal values,
 * gathers starting frames and hands each to refine, which improves it by small turns until the
 * cost stops falling. A frame is a Matrix whose rows are the principal axes; tensor_of makes the
 * order matrix from it, and residuals compares that with the couplings through the SVD fit's
 * design matrix. Each refinement descends from its own start, so the result is the lowest cost
 * among them.
 */
#include "comparison/fixed_fit.h"

#include <array>
#include <cmath>
#include <vector>

#include "analysis/tensor_analysis.h"
#include "analysis/tensor_build.h"

namespace kavo {

namespace {

using Matrix = std::array<std::array<double, 3>, 3>;

// Stays constant through a search; only the frame changes. Row i, column j of the design matrix is
// a[i + m * j].
struct Problem {
    int m = 0;
    std::vector<double> a;  // design matrix, column by column
    std::vector<double> b;  // couplings over their full-scale values
    double values[3]{};     // Axx, Ayy, Azz
};

// S = sum over k of values[k] axis_k axis_k^T, axes the rows of `axes`.
Matrix tensor_of(const Problem& p, const Matrix& axes) {
    // Each axis enters the product twice, so reversing one changes nothing and a left-handed frame
    // serves as well as a right-handed one.
    Matrix s{};
    for (int k = 0; k < 3; ++k)
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) s[i][j] += p.values[k] * axes[k][i] * axes[k][j];
    return s;
}

// The unknowns of the design rows: Syy, Szz, Sxy, Sxz, Syz.
std::array<double, 5> unknowns(const Matrix& s) {
    // Sxx is left out because the trace is zero and the design rows already carry it as -Syy -
    // Szz. The order must match the columns of design_matrix.
    return {s[1][1], s[2][2], s[0][1], s[0][2], s[1][2]};
}

void residuals(const Problem& p, const Matrix& s, std::vector<double>& r) {
    const auto x = unknowns(s);
    const auto mm = static_cast<size_t>(p.m);
    r.assign(mm, 0.0);
    for (size_t i = 0; i < mm; ++i) {
        double v = 0.0;
        for (size_t j = 0; j < 5; ++j) v += p.a[i + mm * j] * x[j];
        r[i] = v - p.b[i];
    }
}

double cost_of(const std::vector<double>& r) {
    double c = 0.0;
    for (double v : r) c += v * v;
    return c;
}

// Q = the turn by |w| about w (Rodrigues).
Matrix turn(const double w[3]) {
    const double angle = std::sqrt(w[0] * w[0] + w[1] * w[1] + w[2] * w[2]);
    Matrix q{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
    // Without this return the axis below would be 0 / 0.
    if (angle == 0.0) return q;
    const double u[3] = {w[0] / angle, w[1] / angle, w[2] / angle};
    const double c = std::cos(angle), s = std::sin(angle), t = 1.0 - c;
    q[0] = {c + u[0] * u[0] * t, u[0] * u[1] * t - u[2] * s, u[0] * u[2] * t + u[1] * s};
    q[1] = {u[1] * u[0] * t + u[2] * s, c + u[1] * u[1] * t, u[1] * u[2] * t - u[0] * s};
    q[2] = {u[2] * u[0] * t - u[1] * s, u[2] * u[1] * t + u[0] * s, c + u[2] * u[2] * t};
    return q;
}

// Axes turned by Q: each row a becomes Q a.
Matrix turned(const Matrix& axes, const Matrix& q) {
    Matrix out{};
    for (int k = 0; k < 3; ++k)
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) out[k][i] += q[i][j] * axes[k][j];
    return out;
}

// Levenberg-Marquardt on the three angles of a small turn of the frame.
Matrix refine(const Problem& p, Matrix axes, double& cost) {
    std::vector<double> r, trial;
    residuals(p, tensor_of(p, axes), r);
    cost = cost_of(r);
    double lambda = 1e-3;
    const auto mm = static_cast<size_t>(p.m);
    for (int iter = 0; iter < 500; ++iter) {
        // dS/dw_k = G_k S - S G_k, G_k v = e_k x v.
        const Matrix s = tensor_of(p, axes);
        // jac[k][j] is the derivative of unknown j by turn angle k. The model is linear in the
        // unknowns, so multiplying by the design rows gives the m x 3 Jacobian in row_j.
        double jac[3][5];
        for (int k = 0; k < 3; ++k) {
            Matrix g{};
            // For k = 2, a = 0 and b = 1, so g[1][0] = 1 and g[0][1] = -1: z cross x is y, and z
            // cross y is -x.
            const int a = (k + 1) % 3, b = (k + 2) % 3;
            g[b][a] = 1.0;
            g[a][b] = -1.0;
            Matrix d{};
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j)
                    for (int l = 0; l < 3; ++l) d[i][j] += g[i][l] * s[l][j] - s[i][l] * g[l][j];
            const auto x = unknowns(d);
            for (int j = 0; j < 5; ++j) jac[k][j] = x[static_cast<size_t>(j)];
        }
        double jtj[3][3] = {}, jtr[3] = {};
        std::vector<double> row_j(3 * mm);
        for (size_t i = 0; i < mm; ++i)
            for (int k = 0; k < 3; ++k) {
                double v = 0.0;
                for (size_t j = 0; j < 5; ++j) v += p.a[i + mm * j] * jac[k][j];
                row_j[3 * i + static_cast<size_t>(k)] = v;
            }
        for (size_t i = 0; i < mm; ++i)
            for (int k = 0; k < 3; ++k) {
                jtr[k] += row_j[3 * i + static_cast<size_t>(k)] * r[i];
                for (int l = 0; l < 3; ++l)
                    jtj[k][l] += row_j[3 * i + static_cast<size_t>(k)] *
                                 row_j[3 * i + static_cast<size_t>(l)];
            }
        bool improved = false;
        // A rejected step leaves the frame where it was, so the same jtj and jtr serve again with
        // a larger lambda, which shortens the step.
        for (int attempt = 0; attempt < 30 && !improved; ++attempt) {
            double m[3][4];
            for (int k = 0; k < 3; ++k) {
                for (int l = 0; l < 3; ++l) m[k][l] = jtj[k][l];
                // Damping scales with the diagonal. An angle that does not change the tensor, such
                // as a turn about the unique axis when R = 0, can have a zero diagonal; the 1.0
                // keeps its pivot from vanishing.
                m[k][k] += lambda * (jtj[k][k] > 0.0 ? jtj[k][k] : 1.0);
                m[k][3] = -jtr[k];
            }
            // Gauss-Jordan with partial pivoting on the 3 x 3 system.
            bool solvable = true;
            for (int c = 0; c < 3 && solvable; ++c) {
                int piv = c;
                for (int k = c + 1; k < 3; ++k)
                    if (std::fabs(m[k][c]) > std::fabs(m[piv][c])) piv = k;
                if (m[piv][c] == 0.0) {
                    solvable = false;
                    break;
                }
                for (int l = 0; l < 4; ++l) std::swap(m[c][l], m[piv][l]);
                for (int k = 0; k < 3; ++k) {
                    if (k == c) continue;
                    const double f = m[k][c] / m[c][c];
                    for (int l = c; l < 4; ++l) m[k][l] -= f * m[c][l];
                }
            }
            if (!solvable) {
                lambda *= 10.0;
                continue;
            }
            // The elimination cleared each column outside its pivot, so every unknown is its
            // right-hand side over its diagonal.
            const double w[3] = {m[0][3] / m[0][0], m[1][3] / m[1][1], m[2][3] / m[2][2]};
            const Matrix next = turned(axes, turn(w));
            residuals(p, tensor_of(p, next), trial);
            const double c = cost_of(trial);
            // A NaN cost fails this comparison and counts as a rejected step.
            if (c < cost) {
                // Must be taken before cost is overwritten. A relative gain this small ends the
                // search, but the step itself is still kept.
                const bool small = cost - c <= 1e-15 * cost;
                axes = next;
                // r has to follow the accepted frame, as the next pass builds its gradient from
                // it.
                r.swap(trial);
                cost = c;
                lambda = std::max(lambda / 3.0, 1e-12);
                improved = true;
                if (small) return axes;
            } else {
                lambda *= 4.0;
            }
        }
        // No damping gave a lower cost, so the frame is at a minimum as far as the arithmetic can
        // tell.
        if (!improved) break;
    }
    return axes;
}

}  // namespace

bool fixed_magnitude_ok(double da_nh_hz, double r) {
    // The sign of Da is dropped for this test only. At R = 2/3, Axx is 0 and Ayy is -Azz; beyond
    // it Ayy would exceed Azz in magnitude. A NaN in either argument gives false.
    const double da = std::fabs(da_nh_hz / da_to_nh_hz);
    return da > 0.0 && da <= 0.5 && r >= 0.0 && r <= 2.0 / 3.0;
}

OrientationFit fit_orientation(const SvdInput& in, double da_nh_hz, double r, const Saupe& start) {
    Problem p;
    p.m = in.count();
    p.a = design_matrix(in);
    for (int i = 0; i < p.m; ++i) p.b.push_back(static_cast<double>(in.dc2[i]) / in.dcmax_val[i]);
    const double da = da_nh_hz / da_to_nh_hz;
    // The three values sum to zero. With da = 0.1 and r = 0.2 they are -0.07, -0.13 and 0.2.
    p.values[0] = -da * (1.0 - 1.5 * r);
    p.values[1] = -da * (1.0 + 1.5 * r);
    p.values[2] = 2.0 * da;

    std::vector<Matrix> starts;
    // The start's axes (z, y, x by magnitude) in every order onto x, y, z.
    const TensorAnalysis t = analyse_tensor(start);
    // Entry k names the eigenvector column that becomes axis k; {2, 1, 0} keeps x, y and z in
    // their own places. The other orders matter when the free fit's ranking of the axes differs
    // from that of the fixed values.
    static constexpr int orders[6][3] = {{2, 1, 0}, {1, 2, 0}, {2, 0, 1},
                                         {0, 2, 1}, {1, 0, 2}, {0, 1, 2}};
    for (const auto& o : orders) {
        Matrix axes{};
        for (int k = 0; k < 3; ++k)
            for (int i = 0; i < 3; ++i) axes[k][i] = t.eigVec[i][o[k]];
        starts.push_back(axes);
    }
    // These 5 x 3 x 3 = 45 frames and the six above make 51 starts.
    for (double alpha : {0.0, 72.0, 144.0, 216.0, 288.0})
        for (double beta : {30.0, 90.0, 150.0})
            for (double gamma : {0.0, 60.0, 120.0}) {
                double rot[3][3];
                euler_rotation(alpha, beta, gamma, rot);
                Matrix axes{};
                for (int k = 0; k < 3; ++k)
                    for (int i = 0; i < 3; ++i) axes[k][i] = rot[k][i];
                starts.push_back(axes);
            }

    OrientationFit best;
    // A start with a NaN cost is never taken; if that holds for all of them, the cost stays
    // infinite and the tensor keeps its initial value. On a tie the earlier start stays.
    best.cost = INFINITY;
    best.starts = static_cast<int>(starts.size());
    for (const Matrix& s : starts) {
        double cost = 0.0;
        const Matrix axes = refine(p, s, cost);
        if (cost < best.cost) {
            best.cost = cost;
            const Matrix tensor = tensor_of(p, axes);
            double plain[3][3];
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j) plain[i][j] = tensor[i][j];
            best.saupe = saupe_of_matrix(plain);
        }
    }
    return best;
}

}  // namespace kavo

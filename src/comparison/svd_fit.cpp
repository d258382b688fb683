/*
 * Fits the five independent elements of an order matrix to measured couplings by singular value
 * decomposition. setup_svd gathers the usable couplings into the parallel arrays of an SvdInput,
 * design_matrix turns their vectors into rows of a linear system, and svd_fit decomposes it,
 * solves it and converts the solution to the Saupe form. svd_rows cuts out a subset for another
 * fit, and back_calculated gives the coupling a tensor predicts for one row. Matrices are stored
 * column by column, as LAPACK expects, and a row's position must mean the same coupling in every
 * array.
 */
#include "comparison/svd_fit.h"

#include <cmath>
#include <cstddef>
#include <new>
#include <string>
#include <vector>

#include "comparison/coupling_comparison.h"
#include "core/allocate.h"
#include "core/error.h"
#include "core/lazy_library.h"
#include "input/coupling_types.h"

namespace kavo {

namespace {

// LAPACK's SVD, opened with the library on the first fit.
using Dgesvd = void (*)(const char* jobu, const char* jobvt, const int* m, const int* n, double* a,
                        const int* lda, double* s, double* u, const int* ldu, double* vt,
                        const int* ldvt, double* work, const int* lwork, int* info, size_t, size_t);

Dgesvd dgesvd() {
    // The static is set on the first call, so the library is looked up once and a run that never
    // fits does not need it.
    static const auto f = reinterpret_cast<Dgesvd>(
        library_symbol({"liblapack.so.3", "liblapack.so"}, "dgesvd_", "the SVD fit"));
    return f;
}

// This order is shared by design_matrix, solve, back_calculated and the fit with fixed magnitude;
// all must change together.
constexpr int ncol = 5;             // Syy, Szz, Sxy, Sxz, Syz
constexpr double sv_cutoff = 1e-6;  // relative to the largest singular value

// Diagonal and off-diagonal bounds of a physically possible order matrix.
constexpr double diag_lo = -0.5, diag_hi = 1.0;
constexpr double off_lo = -0.75, off_hi = 0.75;

std::vector<double> alloc(size_t size, const char* what) {
    return allocate_or_fail<double>(size, std::string("allocation failure for ") + what);
}

// Rounds to float before squaring, not after, so the squares differ slightly from those of the
// double values.
inline double sq_float(double v) {
    const double r = static_cast<float>(v);
    return r * r;
}

// The SVD factors: A = U diag(s) V^T, U m x 5 and V 5 x 5, column by column.
struct Factors {
    std::vector<double> u, v, s;
    int info = 0;
};

// Decomposes A (m x 5, column by column); A is overwritten.
void decompose(int m, std::vector<double>& a, Factors& f) {
    // One bad vector or design entry makes the whole fit NaN. info stays 0 on this path, so a
    // caller has to test the results themselves for being finite.
    bool finite = true;
    for (double e : a) finite = finite && std::isfinite(e);
    if (!finite) {
        // No finite factors exist; let the not-a-number run through the fit.
        for (auto* vec : {&f.u, &f.v, &f.s})
            for (double& e : *vec) e = NAN;
        return;
    }
    std::vector<double> vt(ncol * ncol, 0.0);
    const int n = ncol, lda = m, ldu = m, ldvt = ncol;
    double query = 0.0;
    int lwork = -1;
    const Dgesvd dgesvd_ = dgesvd();
    // With lwork = -1 LAPACK only reports the best workspace size in query; the second call does
    // the work. The closing 1, 1 are the lengths of the two strings, which Fortran takes as hidden
    // arguments.
    dgesvd_("S", "A", &m, &n, a.data(), &lda, f.s.data(), f.u.data(), &ldu, vt.data(), &ldvt,
            &query, &lwork, &f.info, 1, 1);
    lwork = static_cast<int>(query);
    std::vector<double> work = alloc(static_cast<size_t>(lwork > 1 ? lwork : 1), "work_loc");
    dgesvd_("S", "A", &m, &n, a.data(), &lda, f.s.data(), f.u.data(), &ldu, vt.data(), &ldvt,
            work.data(), &lwork, &f.info, 1, 1);
    // LAPACK returns V transposed; the other functions here read V itself, with element (j, k) at
    // j + 5 * k.
    for (int j = 0; j < ncol; ++j)
        for (int k = 0; k < ncol; ++k) f.v[j + ncol * k] = vt[k + ncol * j];
}

bool plausible(const double o[3][3]) {
    for (int i = 0; i < 3; ++i)
        if (o[i][i] < diag_lo || o[i][i] > diag_hi) return false;
    // The matrix is symmetric, so the lower triangle covers every off-diagonal element.
    for (double e : {o[1][0], o[2][0], o[2][1]})
        if (e < off_lo || e > off_hi) return false;
    return true;
}

}  // namespace

int setup_svd(const Couplings& couplings, const EffectiveSettings& settings, SvdInput& in) {
    in = SvdInput{};
    for (int i = 1; i <= couplings.n(); ++i) {
        // Written as a negated less-than so that a NaN coupling is skipped as well.
        if (!(couplings.dc[i] < not_measured) || !couplings.has_vector[i]) continue;
        const int t = couplings.dcmax[i];
        in.x1.push_back(static_cast<float>(couplings.coor_x[i]));
        in.y1.push_back(static_cast<float>(couplings.coor_y[i]));
        in.z1.push_back(static_cast<float>(couplings.coor_z[i]));
        // The vector of a row is the difference of two points; here the second is the origin, so
        // the first holds the whole vector.
        in.x2.push_back(0.0f);
        in.y2.push_back(0.0f);
        in.z2.push_back(0.0f);
        in.dc2.push_back(static_cast<float>(couplings.dc[i]));
        in.dcmax_val.push_back(static_cast<float>(maxDIPCOUP[t] * radiusInCubeDCTypes[t]));
        // Converts the N-H error to the scale of the coupling's own type. The absolute value keeps
        // the range upright when the factor is negative: 1 over -2 gives 0.5.
        in.error.push_back(static_cast<float>(std::fabs(settings.nherror / dcNORMFACTORS[t])));
        // Rows count from 0 without gaps and records from 1 with the skipped ones included. If
        // record 2 is skipped, row 1 is record 3.
        in.record.push_back(i);
    }
    return in.count();
}

// Copies rows in the order given, so an index listed twice counts twice in a fit. The result is
// numbered anew from 0: its row i is rows[i] of the input. The indices are not checked; design and
// record are copied only where the input has them.
SvdInput svd_rows(const SvdInput& in, const std::vector<int>& rows) {
    SvdInput out;
    for (int i : rows) {
        const auto k = static_cast<size_t>(i);
        out.x1.push_back(in.x1[k]);
        out.y1.push_back(in.y1[k]);
        out.z1.push_back(in.z1[k]);
        out.x2.push_back(in.x2[k]);
        out.y2.push_back(in.y2[k]);
        out.z2.push_back(in.z2[k]);
        out.dc2.push_back(in.dc2[k]);
        out.dcmax_val.push_back(in.dcmax_val[k]);
        out.error.push_back(in.error[k]);
        if (!in.design.empty()) out.design.push_back(in.design[k]);
        if (!in.record.empty()) out.record.push_back(in.record[k]);
    }
    return out;
}

double back_calculated(const SvdInput& in, int i, const Saupe& saupe) {
    // Preset design rows take precedence over the vectors, as they do in design_matrix, so
    // prediction and fit use the same model.
    if (in.design.empty())
        return findD(static_cast<double>(in.x1[i]) - in.x2[i],
                     static_cast<double>(in.y1[i]) - in.y2[i],
                     static_cast<double>(in.z1[i]) - in.z2[i], in.dcmax_val[i], saupe);
    // The unknowns of the rows: Syy, Szz, Sxy, Sxz, Syz.
    const double x[5] = {-0.5 * (saupe[0] + saupe[1]), saupe[0], saupe[2], saupe[3], saupe[4]};
    // Syy follows from the zero trace: with Szz = 0.4 and Sxx - Syy = 0.2, Syy = -0.5 * 0.6 = -0.3
    // and Sxx = -0.1.
    double unit = 0.0;
    for (int j = 0; j < 5; ++j) unit += in.design[static_cast<size_t>(i)][j] * x[j];
    return in.dcmax_val[i] * unit;
}

// The design matrix (m x 5, column by column): one row per coupling from its
// unit vector, each square rounded to float.
std::vector<double> design_matrix(const SvdInput& in) {
    const int m = in.count();
    const auto mm = static_cast<size_t>(m);
    std::vector<double> a = alloc(mm * ncol, "a");
    if (!in.design.empty()) {
        for (int i = 0; i < m; ++i)
            for (int j = 0; j < ncol; ++j) a[i + mm * j] = in.design[i][j];
        return a;
    }
    for (int i = 0; i < m; ++i) {
        const double cx = static_cast<double>(in.x1[i]) - in.x2[i];
        const double cy = static_cast<double>(in.y1[i]) - in.y2[i];
        const double cz = static_cast<double>(in.z1[i]) - in.z2[i];
        // A vector of zero length gives 0 / 0 here, and the NaN then reaches the finite check in
        // decompose.
        const double length = std::sqrt(sq_float(cx) + sq_float(cy) + sq_float(cz));
        const double l = cx / length, n = cy / length, k = cz / length;
        // Putting Sxx = -Syy - Szz into the sum of Sij * ui * uj leaves these five coefficients. A
        // vector along z gives the row 0, 1, 0, 0, 0, so its coupling is the full-scale value
        // times Szz.
        a[i + mm * 0] = sq_float(n) - sq_float(l);
        a[i + mm * 1] = sq_float(k) - sq_float(l);
        a[i + mm * 2] = 2.0 * l * n;
        a[i + mm * 3] = 2.0 * l * k;
        a[i + mm * 4] = 2.0 * n * k;
    }
    return a;
}

// Reorders the matrix from columns to rows, the layout of SvdInput::design; design_matrix copies
// such rows back unchanged.
std::vector<DesignRow> design_rows(const std::vector<double>& design, int count) {
    const auto mm = static_cast<size_t>(count);
    std::vector<DesignRow> rows(mm);
    for (size_t i = 0; i < mm; ++i)
        for (size_t j = 0; j < ncol; ++j) rows[i][j] = design[i + mm * j];
    return rows;
}

namespace {

// A rebuilt from the factors; it serves the back-calculation.
void rebuild(int m, const Factors& f, std::vector<double>& a) {
    // Uses all the singular values, so it has to run before they are cut and inverted.
    const auto mm = static_cast<size_t>(m);
    for (int i = 0; i < m; ++i)
        for (int j = 0; j < ncol; ++j) {
            double sum = 0.0;
            for (int k = 0; k < ncol; ++k) sum += f.u[i + mm * k] * f.s[k] * f.v[j + ncol * k];
            a[i + mm * j] = sum;
        }
}

// Singular values below the cut-off become 0, the others their inverses;
// returns how many were cut.
int invert_singular_values(std::vector<double>& s) {
    double wmax = 0.0;
    for (int k = 0; k < ncol; ++k)
        if (s[k] > wmax) wmax = s[k];
    // For 2, 1, 0.5, 0.001 and 1e-6 the limit is 2e-6: the last value is cut, the others become
    // 0.5, 1, 2 and 1000, and the count is 1.
    const double wmin = sv_cutoff * wmax;
    for (double& e : s)
        if (e < wmin) e = 0.0;
    int sing = 0;
    for (double& e : s) {
        if (e != 0.0)
            e = 1.0 / e;
        else
            ++sing;
    }
    return sing;
}

// Minimum-norm least squares: x = V diag(1/s) U^T b, b the couplings over
// their full-scale values.
std::array<double, ncol> solve(const SvdInput& in, const Factors& f) {
    const int m = in.count();
    const auto mm = static_cast<size_t>(m);
    std::vector<double> b = alloc(mm, "b");
    // Dividing by the full-scale value makes the unknowns plain order-matrix elements, common to
    // all coupling types.
    for (int i = 0; i < m; ++i) b[i] = static_cast<double>(in.dc2[i]) / in.dcmax_val[i];
    double y[ncol];
    for (int k = 0; k < ncol; ++k) {
        double sum = 0.0;
        for (int i = 0; i < m; ++i) sum += f.u[i + mm * k] * b[i];
        // f.s already holds the inverses. A cut value is 0 here, so a direction the data do not
        // determine adds nothing to x instead of a huge, noisy amount.
        y[k] = sum * f.s[k];
    }
    std::array<double, ncol> x{};
    for (int j = 0; j < ncol; ++j) {
        double sum = 0.0;
        for (int k = 0; k < ncol; ++k) sum += f.v[j + ncol * k] * y[k];
        x[j] = sum;
    }
    return x;
}

// Rows whose back-calculated coupling lies outside measured +- error.
std::vector<SvdOutOfRange> out_of_range_rows(const SvdInput& in, const std::vector<double>& a,
                                             const std::array<double, ncol>& x) {
    const int m = in.count();
    const auto mm = static_cast<size_t>(m);
    std::vector<SvdOutOfRange> rows;
    for (int i = 0; i < m; ++i) {
        double sum = 0.0;
        for (int j = 0; j < ncol; ++j) sum += a[i + mm * j] * x[j];
        const double back = in.dcmax_val[i] * sum;
        const double dc = in.dc2[i];
        const double hi = dc + static_cast<double>(in.error[i]);
        const double lo = dc - static_cast<double>(in.error[i]);
        // A value exactly on a bound counts as inside.
        if (back > hi || back < lo) rows.push_back({i, dc, hi, back, lo});
    }
    return rows;
}

}  // namespace

SvdFit svd_fit(const SvdInput& in) { return svd_fit(in, design_matrix(in)); }

// Takes the matrix by value because decompose destroys it and rebuild then refills it. It must
// have five columns and one row per coupling of the input.
SvdFit svd_fit(const SvdInput& in, std::vector<double> a) {
    SvdFit fit;
    const int m = in.count();
    fit.m = m;
    const auto mm = static_cast<size_t>(m);
    Factors f;
    f.u = alloc(mm * ncol, "u");
    f.v = alloc(ncol * ncol, "v");
    f.s = alloc(ncol, "w");
    // LAPACK does not accept a leading dimension of 0, so an empty input skips the decomposition.
    if (m > 0) decompose(m, a, f);
    fit.info = f.info;
    // Recorded now, since f.s is overwritten with the inverses a few steps on.
    for (int k = 0; k < ncol; ++k) fit.singular_values[k] = f.s[k];
    rebuild(m, f, a);
    fit.singular_above_expectation = invert_singular_values(f.s) > std::abs(ncol - m);
    fit.x = solve(in, f);

    const auto& x = fit.x;
    const double o[3][3] = {{-x[0] - x[1], x[2], x[3]}, {x[2], x[0], x[4]}, {x[3], x[4], x[1]}};
    fit.plausible = plausible(o);
    // Rows are listed only for a plausible tensor, so an empty list alone does not show that every
    // coupling lies within its error.
    if (fit.plausible) fit.out_of_range = out_of_range_rows(in, a, x);
    // The Saupe order is Szz, Sxx - Syy, Sxy, Sxz, Syz, which differs from that of x;
    // back_calculated reverses this conversion.
    fit.saupe = {o[2][2], o[0][0] - o[1][1], o[0][1], o[0][2], o[1][2]};
    return fit;
}

}  // namespace kavo

// SVD fit of an order matrix to the measured couplings.
// Five unknowns of the order matrix need at least six couplings (min_svd_couplings).
#pragma once

#include <array>
#include <vector>

#include "core/records.h"
#include "core/settings.h"

namespace kavo {

inline constexpr int min_svd_couplings = 6;

// One row of the design matrix: (n^2 - l^2, k^2 - l^2, 2ln, 2lk, 2nk) of a
// unit bond vector (l, n, k).
using DesignRow = std::array<double, 5>;

// Measured couplings gathered for the fit, positions 0..count-1.
struct SvdInput {
    std::vector<float> x1, y1, z1, x2, y2, z2, dc2, dcmax_val, error;
    // The rows the fit uses when they are not those of the bond vectors (an
    // ensemble's rows averaged over its models); empty: from the vectors.
    std::vector<DesignRow> design;
    std::vector<int> record;  // the coupling record of each row (setup_svd)
    int count() const { return static_cast<int>(x1.size()); }
};

int setup_svd(const Couplings& couplings, const EffectiveSettings& settings, SvdInput& in);

// The rows `rows` of `in`, in that order.
SvdInput svd_rows(const SvdInput& in, const std::vector<int>& rows);

// Row i's coupling from the order vector, Hz of its type: from in.design
// when given, else from its bond vector (findD).
double back_calculated(const SvdInput& in, int i, const Saupe& saupe);

// A fitted coupling whose back-calculated value lies outside measured +- error.
struct SvdOutOfRange {
    int index;  // position in the fit, 0..m-1
    double dc, hi, back, lo;
};

// Everything the fit finds.
struct SvdFit {
    int m = 0;                                // couplings in the fit
    int info = 0;                             // status of the decomposition; not 0 when it failed
    std::array<double, 5> singular_values{};  // of the design matrix, before the cut-off
    bool singular_above_expectation = false;  // more cut than 5 - m explains
    std::array<double, 5> x{};                // fitted Syy, Szz, Sxy, Sxz, Syz
    bool plausible = false;  // a physically possible order matrix: rows are checked
    std::vector<SvdOutOfRange> out_of_range;
    Saupe saupe{};  // the fitted order vector
};

// The fit in steps: design matrix, decomposition, cut-off, solution, check.
SvdFit svd_fit(const SvdInput& in);

// The design matrix of the fit (count() x 5, column by column): in.design
// when given, else the rows of the bond vectors; and the fit to a given one
// of that shape.
std::vector<double> design_matrix(const SvdInput& in);
SvdFit svd_fit(const SvdInput& in, std::vector<double> design);

// The rows of a design matrix of design_matrix's shape.
std::vector<DesignRow> design_rows(const std::vector<double>& design, int count);

}  // namespace kavo

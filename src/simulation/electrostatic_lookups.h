// Energies of the turned charges at a run of positions: the table lookups
// (two or four positions per instruction where the processor allows) and the
// far field. Every pair's term is computed with the same operations in every
// path, and each position's terms are added in the order of the charges, so
// all paths give the same bits.
#pragma once

#include <vector>

#include "simulation/electrostatic_stage.h"

namespace kavo::electrostatic {

// Whether the four-wide lookups may run: the processor has AVX2 and the
// environment does not switch them off (KAVO_DISABLE_AVX2=1).
bool wide_lanes();

// Coefficients of up to `width` consecutive far positions, term by term:
// c[t * width + b], zero where position b needs fewer terms (which adds
// nothing: every sum is nonzero from its first term on).
struct FarBlock {
    static constexpr int width = 16;
    int n = 0, terms = 0;
    std::vector<double> c, row;
    void fill(const Stage& st, int first, int count) {
        n = std::min(count, width);
        terms = n > 0 ? st.terms_at(first) : 0;
        c.assign(static_cast<size_t>(terms) * width, 0.0);
        row.resize(static_cast<size_t>(terms));
        for (int b = 0; b < n; ++b) {
            const int nt = std::min(st.terms_at(first + b), terms);
            st.far_coefficients(first + b, nt, row.data());
            for (int t = 0; t < nt; ++t)
                c[static_cast<size_t>(t) * width + static_cast<size_t>(b)] =
                    row[static_cast<size_t>(t)];
        }
    }
    // u[b] = sum over t of c * m[t], t in increasing order, b < n.
    void apply(const double* m, double* u) const;
};

// Rod: U/kT at the axis positions pos[0..count-1] into u (rod axis at (-g, 0),
// the lists' lateral offset being 0).
void rod_energies(const Stage& st, const TurnedCharges& tc, const double* pos, int count, double* u,
                  bool lanes = true);

// U/kT at positions first..first+count-1 into u[0..count-1], from the table
// and, from st.far_from on, from the far field (lanes = false: all from the
// table, one pair at a time); positions before first + from are not needed
// (left at 0).
void energies(const Stage& st, const TurnedCharges& tc, int first, int count, double* u,
              int from = 0, bool lanes = true);

}  // namespace kavo::electrostatic

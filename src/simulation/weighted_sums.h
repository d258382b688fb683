// The weighted sums of the electrostatic simulation: every allowed pair of
// orientation and position counts its Boltzmann weight, the listed positions
// after the steric test, the added ones beyond the list until the weight no
// longer differs from 1.
#pragma once

#include <array>
#include <vector>

#include "core/parallel.h"
#include "core/records.h"
#include "simulation/electrostatic_stage.h"
#include "simulation/orientations.h"

namespace kavo::electrostatic {

// Per position: w-weighted sum of the order vector, sum of w, and the number
// of allowed orientations (for the rim's count of usable positions).
// w2 (the sum of w squared) is kept for the listed positions only: how few
// orientations carry the weight at contact.
struct WeightedSums {
    std::vector<std::array<double, 5>> s;
    std::vector<double> w, w2;
    std::vector<int> allowed;

    void resize(size_t n) {
        s.assign(n, std::array<double, 5>{});
        w.assign(n, 0.0);
        w2.assign(n, 0.0);
        allowed.assign(n, 0);
    }
};

// w[b] = exp(-u[b]) (portable_exp) for b < n, several at a time (w may be
// u); a weight beyond the largest double ends the run.
void boltzmann_weights(const double* u, double* w, size_t n);

// Listed positions: the steric test of every pair, then the weight of the
// allowed ones, into sums (sized to the list).
void listed_stage(const Stage& st, const EffectiveSettings& settings, int no_atoms,
                  const std::vector<double>& x, const std::vector<double>& y,
                  const std::vector<double>& z, const Orientations& o, const RowList& rows,
                  const std::vector<PointCharge>& charges, WeightedSums& sums, ThreadPool* pool);

// Added positions beyond the list (appended to sums); returns how many.
int added_stage(const Stage& st, const Orientations& o, const RowList& rows,
                const std::vector<PointCharge>& charges, WeightedSums& sums, ThreadPool* pool);

// Mean minus the isotropy residue, then the weighted sum over positions.
Saupe reduce(const Stage& st, WeightedSums& sums, int o_pts, const Saupe& saupe_dev);

}  // namespace kavo::electrostatic

// The electrostatic simulation's obstacle stages: the positions of one
// obstacle (bilayer face or rod) with the potential's table, its
// arrangement for the lookups and the far field beyond it.
#pragma once

#include <limits>
#include <vector>

#include "core/allocate.h"
#include "core/settings.h"
#include "simulation/electrostatics.h"
#include "simulation/medium.h"
#include "simulation/turn.h"

namespace kavo::electrostatic {

// The first two rows of an orientation's rotation: turned x and y of a charge.
struct Rows {
    double x1, x2, x3, y1, y2, y3;
};
// Per orientation (row 0 unused), filled on the threads.
using RowList = UnsetVector<Rows>;

inline Rows rows_of(const DrehMatrix& d) {
    return {d.m[1][1], d.m[2][1], d.m[3][1], d.m[1][2], d.m[2][2], d.m[3][2]};
}

// The charges turned into one orientation (double precision: they take no
// part in the collision test).
struct TurnedCharges {
    std::vector<double> x, y, y2, q;
    void turn(const Rows& r, const std::vector<PointCharge>& c) {
        const size_t n = c.size();
        x.resize(n);
        y.resize(n);
        y2.resize(n);
        q.resize(n);
        for (size_t k = 0; k < n; ++k) {
            x[k] = r.x1 * c[k].x + r.x2 * c[k].y + r.x3 * c[k].z;
            y[k] = r.y1 * c[k].x + r.y2 * c[k].y + r.y3 * c[k].z;
            y2[k] = y[k] * y[k];
            q[k] = c[k].q;
        }
    }
};

// One obstacle stage: the listed positions, then the added ones.
struct Stage {
    bool rod = false;
    const Grid* grid = nullptr;
    int last = 0;          // last listed index
    int cap = 0;           // most positions that may be added
    double spacing = 0.0;  // step of the added positions
    double max_obstruction = 0.0;
    PotentialTable table;
    int steps_per_position = 0;  // plane: table steps per spacing (0: not a divisor)
    // The table rearranged for the lookups (the same doubles, so the same
    // sums). Plane: the entries r + m c for each residue r of m =
    // steps_per_position, one run per r, so that a charge reads consecutive
    // memory across positions; values in `split_v`, next minus this in
    // `split_d`, zeros from the table's end on. Rod: value and difference of
    // entry i at 2i and 2i + 1, one cache line for both.
    std::vector<double> split_v, split_d, pairs;
    int split_len = 0;  // entries per residue (0: no split)
    void arrange();
    // Positions from far_from on take the far-field expansion of the phage
    // rod or the plane in place of the table (which then ends before them);
    // far_terms is the number of terms there, the most any later one needs.
    int far_from = std::numeric_limits<int>::max();
    int far_terms = 0;
    RodFarField rod_far;
    PlaneFarField plane_far;
    int terms_at(int j) const;
    void far_coefficients(int j, int n, double* c) const;
    // The far-field moments of charges turned into one orientation.
    void far_moments(const TurnedCharges& tc, double* m) const;
};

// Obstacle coordinate of position j: distance of the bilayer surface (plane)
// or of the rod axis (rod); added positions continue the list's formula.
inline double position_of(const Stage& st, int j) {
    if (j <= st.last) {
        const double g = (*st.grid)[static_cast<size_t>(j)][1];
        return st.rod ? g : g - st.max_obstruction;
    }
    const double g = (*st.grid)[0][1] + j * st.spacing;
    return st.rod ? g : g - st.max_obstruction;
}

// The stage of one obstacle with its potential table, as the run builds it;
// far = false: without the far field, the table to the cell's end.
Stage make_stage(const EffectiveSettings& settings, const MediumModel& model, bool rod,
                 int no_add_orient, const std::vector<PointCharge>& charges, bool far = true);

}  // namespace kavo::electrostatic

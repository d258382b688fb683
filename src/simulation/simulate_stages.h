// The two obstacle stages of the steric simulation: per-position sums of the
// order vector over the allowed orientations. Each stage has a fast kernel
// and a straightforward one that tests every atom at every position; both
// give the same sums bit for bit.
#pragma once

#include <array>
#include <vector>

#include "core/records.h"
#include "simulation/orientations.h"

namespace kavo {

// Centred atoms 1..no_atoms and orientations 1..orient.n().
struct StageInput {
    int no_atoms = 0;
    const double* x = nullptr;
    const double* y = nullptr;
    const double* z = nullptr;
    const Orientations* orient = nullptr;
};

// Per position 0..last: sum of the order vector and count of allowed orientations.
struct PositionSums {
    std::vector<std::array<double, 5>> saupe_dis;
    std::vector<int> total;

    void clear(int last) {
        saupe_dis.assign(static_cast<size_t>(last) + 1, std::array<double, 5>{});
        total.assign(static_cast<size_t>(last) + 1, 0);
    }
    // Orientation i allowed at position j; called in increasing i for each j.
    void add(const Orientations& o, int i, int j) {
        const size_t k = static_cast<size_t>(i);
        auto& s = saupe_dis[static_cast<size_t>(j)];
        s[0] += o.szz_orient[k];
        s[1] += o.sxx_yy_orient[k];
        s[2] += o.sxy_orient[k];
        s[3] += o.sxz_orient[k];
        s[4] += o.syz_orient[k];
        ++total[static_cast<size_t>(j)];
    }
};

// Bilayer face: orientation i is allowed at position j (0..t_pts) unless
// some turned x is <= pot_dist[j]. x_temp has no_atoms + 1 entries.
void bilayer_stage(const StageInput& in, const std::vector<float>& pot_dist, int t_pts,
                   float* x_temp, PositionSums& sums);
void bilayer_stage_reference(const StageInput& in, const std::vector<float>& pot_dist,
                             int t_pts, float* x_temp, PositionSums& sums);

// Cylinder: orientation i is allowed at position j (0..no_pt_ph) unless some
// atom lies within radius2 of the rod axis at (-grid_ph[j][1], -grid_ph[j][2]).
void cylinder_stage(const StageInput& in, const Grid& grid_ph, int no_pt_ph, double radius2,
                    float* x_temp, float* y_temp, PositionSums& sums);
void cylinder_stage_reference(const StageInput& in, const Grid& grid_ph, int no_pt_ph,
                              double radius2, float* x_temp, float* y_temp,
                              PositionSums& sums);

} // namespace kavo

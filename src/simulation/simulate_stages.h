// The two obstacle stages of the steric simulation: per-position sums of the
// order vector over the allowed orientations. Each stage has a fast kernel
// and a straightforward one that tests every atom at every position; both
// give the same sums bit for bit.
//
// A kernel answers one orientation at a time: free_positions(i) says at which
// positions orientation i fits. Orientations are independent of each other
// (each caller brings its own scratch), so they may be answered on several
// threads; the sums must then be added in increasing i (PositionSums::add_free),
// which keeps every digit whatever the number of threads.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <vector>

#include "core/parallel.h"
#include "core/records.h"
#include "core/settings.h"
#include "simulation/medium.h"
#include "simulation/orientations.h"

namespace kavo {

// What a run simulates: the media, the orientations and the obstacle
// positions of each list (never more than the list holds). None for a grid
// type other than 2 or a medium other than bicelle and phage; too few
// orientations end the run.
struct SimulationPlan {
    bool bicelle = false, phage = false, rim = false;
    int o_pts = 0, t_pts = -1, no_pt_ph = -1;
};
std::optional<SimulationPlan> simulation_plan(const EffectiveSettings& settings,
                                              const MediumModel& model, const Orientations& orient);

// A bicelle's bilayer weight with its rim's, which enters with a negative
// sign scaled by the molar ratio and the ratio of usable positions (those
// that allow at least one orientation); a rim without one ends the run.
Saupe bicelle_with_rim(const EffectiveSettings& settings, const Saupe& bilayer,
                       int bilayer_positions, const Saupe& rim, int rim_positions);

// Centred atoms 1..no_atoms and orientations 1..orient.n().
struct StageInput {
    int no_atoms = 0;
    const double* x = nullptr;
    const double* y = nullptr;
    const double* z = nullptr;
    const Orientations* orient = nullptr;
};

// Largest |x| + |y| + |z| of the atoms: bounds every partial sum of a
// turned coordinate. Infinite when a coordinate is not a finite number.
double coordinate_reach(const StageInput& in);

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
    // Orientation i at every position j with free[j] != 0.
    void add_free(const Orientations& o, int i, const std::vector<char>& free) {
        for (size_t j = 0; j < free.size(); ++j)
            if (free[j]) add(o, i, static_cast<int>(j));
    }
};

// Per-thread work storage of a kernel.
struct KernelScratch {
    virtual ~KernelScratch() = default;
};

class StageKernel {
public:
    virtual ~StageKernel() = default;
    // Positions 0..last.
    virtual int last() const = 0;
    virtual std::unique_ptr<KernelScratch> scratch() const = 0;
    // free[j] (resized to last() + 1) = 1 when orientation i fits at position j.
    virtual void free_positions(int i, KernelScratch& scratch, std::vector<char>& free) const = 0;
};

// Bilayer face: orientation i fits at position j (0..t_pts) unless some
// turned x is <= pot_dist[j]. The kernels keep references to their inputs.
std::unique_ptr<StageKernel> bilayer_kernel(const StageInput& in,
                                            const std::vector<float>& pot_dist, int t_pts);
std::unique_ptr<StageKernel> bilayer_kernel_reference(const StageInput& in,
                                                      const std::vector<float>& pot_dist,
                                                      int t_pts);

// Cylinder: orientation i fits at position j (0..no_pt_ph) unless some atom
// lies within radius2 of the rod axis at (-grid_ph[j][1], -grid_ph[j][2]).
std::unique_ptr<StageKernel> cylinder_kernel(const StageInput& in, const Grid& grid_ph,
                                             int no_pt_ph, double radius2);
std::unique_ptr<StageKernel> cylinder_kernel_reference(const StageInput& in, const Grid& grid_ph,
                                                       int no_pt_ph, double radius2);

// Every orientation 1..n, added to `sums` (cleared to the kernel's positions
// first); with a pool of several threads the orientations are answered on
// all of them, with the same sums.
void run_stage(const StageKernel& kernel, const Orientations& orient, PositionSums& sums,
               ThreadPool* pool = nullptr);

// The stages with one kernel each, run orientation by orientation.
void bilayer_stage(const StageInput& in, const std::vector<float>& pot_dist, int t_pts,
                   PositionSums& sums);
void bilayer_stage_reference(const StageInput& in, const std::vector<float>& pot_dist, int t_pts,
                             PositionSums& sums);
void cylinder_stage(const StageInput& in, const Grid& grid_ph, int no_pt_ph, double radius2,
                    PositionSums& sums);
void cylinder_stage_reference(const StageInput& in, const Grid& grid_ph, int no_pt_ph,
                              double radius2, PositionSums& sums);

}  // namespace kavo

/*
 * Finds how a molecule is ordered by obstacles it must not overlap: a bicelle's bilayer, its rim,
 * or phage rods. simulation_plan picks the medium and the last usable index of its position lists.
 * A kernel then tells where each orientation fits, and run_stage adds up the order vectors of the
 * fitting ones per position. average turns these sums into means in place, so it has to run once,
 * before the weighting over positions. The weighted vectors are combined and divided by the number
 * of available positions. The fast and the reference entry share this path but not their kernels.
 */
#include "simulation/simulate.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

#include "core/allocate.h"
#include "core/fatal_texts.h"
#include "core/file.h"
#include "simulation/orientation_blocks.h"
#include "simulation/simulate_reference.h"
#include "simulation/simulate_stages.h"

namespace kavo {

// Largest |x| + |y| + |z| of the atoms: bounds every partial sum of a
// turned coordinate. Infinite when a coordinate is not a finite number.
double coordinate_reach(const StageInput& in) {
    double reach = 0.0;
    for (int m = 1; m <= in.no_atoms; ++m) {
        const double r = std::fabs(in.x[m]) + std::fabs(in.y[m]) + std::fabs(in.z[m]);
        // Negated so that a NaN takes this branch too: it fails every comparison, and std::max
        // below would keep the old reach and hide it.
        if (!(r <= std::numeric_limits<double>::max()))
            return std::numeric_limits<double>::infinity();
        reach = std::max(reach, r);
    }
    return reach;
}

namespace {

// ---------------------------------------------------------------------------
// The simulation in named steps

using BilayerFactory = std::unique_ptr<StageKernel> (*)(const StageInput&,
                                                        const std::vector<float>&, int);
using CylinderFactory = std::unique_ptr<StageKernel> (*)(const StageInput&, const Grid&, int,
                                                         double);

// The kernel pair a simulation runs with: fast or reference.
struct StageKernels {
    BilayerFactory bilayer;
    CylinderFactory cylinder;
};

// Both pairs go through the same simulate(), so the weighting and scaling cannot make their
// results differ.
constexpr StageKernels fast_kernels{bilayer_kernel, cylinder_kernel};
constexpr StageKernels reference_kernels{bilayer_kernel_reference, cylinder_kernel_reference};

// One medium's weighted order vector and its position counts.
struct MediumPart {
    // Starts at zero, like the counts, so a medium whose stage is skipped still has a defined
    // part.
    Saupe weight{};
    int ok_positions = 0;  // positions that allow at least one orientation
    int total = 0;         // allowed (orientation, position) pairs
};

// Mean over the allowed orientations minus the isotropy residue.
void average(PositionSums& sums, int last, const Saupe& saupe_dev) {
    // Overwrites the sums with means; a second call would divide by the counts again.
    for (size_t e = 0; e < 5; ++e) {
        for (int j = 0; j <= last; ++j) {
            const size_t k = static_cast<size_t>(j);
            auto& s = sums.saupe_dis[k][e];
            // A position that allows no orientation gets 0, which avoids 0 / 0 and keeps it out of
            // the weights. Otherwise a sum of 6.0 over 4 orientations with a residue of 0.1 gives
            // 1.4.
            s = sums.total[k] > 0 ? s / sums.total[k] - saupe_dev[e] : 0.0;
        }
    }
}

// Obstacle distance of each bilayer position as the turned x must exceed it.
std::vector<float> bilayer_thresholds(const EffectiveSettings& settings, const MediumModel& model,
                                      int t_pts) {
    // At least one slot even for t_pts = -1; the loop below includes t_pts itself, hence the + 1.
    auto pot_dist = allocate_or_fail<float>(static_cast<size_t>(std::max(t_pts, 0)) + 1,
                                            "allocation failure for pot_dist");
    for (int j = 0; j <= t_pts; ++j) {
        // With an atom radius of 2, max_obs_dim 20 and a grid value of 25 the threshold is 2 - (25
        // - 20) = -3, and an atom turned to x = -3 or below collides. It is rounded to float here,
        // once, so that the kernels of both kinds compare against the same number.
        pot_dist[static_cast<size_t>(j)] =
            static_cast<float>(settings.atom_radius - (model.model_grid[static_cast<size_t>(j)][1] -
                                                       settings.max_obs_dim));
    }
    return pot_dist;
}

MediumPart bilayer_part(const StageKernels& kernels, const EffectiveSettings& settings,
                        const StageInput& in, const MediumModel& model, int t_pts,
                        const Saupe& saupe_dev, ThreadPool* pool) {
    const int o_pts = in.orient->n();
    const std::vector<float> pot_dist = bilayer_thresholds(settings, model, t_pts);
    PositionSums sums;
    // The kernel keeps a reference to pot_dist, which therefore has to be a named local that
    // outlives this call.
    run_stage(*kernels.bilayer(in, pot_dist, t_pts), *in.orient, sums, pool);
    average(sums, t_pts, saupe_dev);
    MediumPart part;
    for (int j = 0; j <= t_pts; ++j) {
        if (sums.total[static_cast<size_t>(j)] != 0) ++part.ok_positions;
        // Pairs summed over the whole list; scale_by_positions turns them back into a number of
        // positions.
        part.total += sums.total[static_cast<size_t>(j)];
    }
    for (size_t e = 0; e < 5; ++e) {
        double w = 0.0;
        for (int j = 0; j <= t_pts; ++j) {
            const size_t k = static_cast<size_t>(j);
            // The mean counts by the fraction of orientations allowed here: 30 of 100 with a mean
            // of 0.2 add 0.06. The cast keeps this from being an integer division, which would
            // give 0 for every partly blocked position.
            w += (static_cast<double>(sums.total[k]) / o_pts) * sums.saupe_dis[k][e];
        }
        part.weight[e] = w;
    }
    return part;
}

MediumPart rod_part(const StageKernels& kernels, const EffectiveSettings& settings,
                    const StageInput& in, const MediumModel& model, int no_pt_ph,
                    const Saupe& saupe_dev, ThreadPool* pool) {
    const int o_pts = in.orient->n();
    const double max_obstruction = settings.max_obs_dim;
    // Contact distance between rod axis and atom centre, a plain length that is not squared.
    const double radius2 = max_obstruction + settings.atom_radius;
    PositionSums sums;
    run_stage(*kernels.cylinder(in, model.model_grid_ph, no_pt_ph, radius2), *in.orient, sums,
              pool);
    average(sums, no_pt_ph, saupe_dev);
    // total stays 0 for a rod, since the scaling of the phage case does not read it.
    MediumPart part;
    for (int j = 0; j <= no_pt_ph; ++j)
        if (sums.total[static_cast<size_t>(j)] != 0) ++part.ok_positions;
    for (size_t e = 0; e < 5; ++e) {
        double w = 0.0;
        for (int j = 0; j <= no_pt_ph; ++j) {
            // For example a fraction of 0.3, a mean of 0.2, a grid value of 90 and a rod radius of
            // 45 add 0.3 * 0.2 * 90 / 45 = 0.12.
            const size_t k = static_cast<size_t>(j);
            // Weighted by the distance from the rod axis in rod radii.
            w += ((static_cast<double>(sums.total[k]) / o_pts) * sums.saupe_dis[k][e] *
                  model.model_grid_ph[k][1]) /
                 max_obstruction;
        }
        part.weight[e] = w;
    }
    return part;
}

// The bilayer with its rim, or one medium alone.
Saupe combine_media(const EffectiveSettings& settings, bool rim, bool bicelle,
                    const MediumPart& bilayer, const MediumPart& rod) {
    // Without a rim exactly one medium was simulated, because the plan admits either bicelle or
    // phage.
    if (!rim) return bicelle ? bilayer.weight : rod.weight;
    return bicelle_with_rim(settings, bilayer.weight, bilayer.ok_positions, rod.weight,
                            rod.ok_positions);
}

// Available positions: inside the lists by the fraction of orientations they
// allow (integer division), plus the free ones beyond.
void scale_by_positions(const EffectiveSettings& settings, bool phage, int o_pts, int total_bic,
                        int no_add_orient, int no_add_ph_orient, const Saupe& result,
                        Saupe& saupe_weight) {
    // 250 allowed pairs over 100 orientations count as 2 positions, not 2.5; with 40 free ones
    // beyond the lists that makes 42. The phage case takes its count as given.
    const long long add_pts =
        phage ? no_add_ph_orient : static_cast<long long>(total_bic / o_pts) + no_add_orient;
    // Has to come before the loop, where add_pts is a divisor.
    if (add_pts <= 0) nerror(fatal_text::too_dense);
    for (size_t e = 0; e < 5; ++e)
        saupe_weight[e] = result[e] / (static_cast<double>(add_pts) * settings.scale_down_ok);
}

void simulate(const StageKernels& kernels, const EffectiveSettings& settings, int no_atoms,
              int no_add_orient, int no_add_ph_orient, const std::vector<double>& x,
              const std::vector<double>& y, const std::vector<double>& z, const MediumModel& model,
              const Orientations& orient, const Saupe& saupe_dev, Saupe& saupe_weight,
              ThreadPool* pool) {
    const auto plan = simulation_plan(settings, model, orient);
    // Without a plan saupe_weight keeps whatever the caller had in it.
    if (!plan) return;
    const bool bicelle = plan->bicelle, phage = plan->phage, rim = plan->rim;
    const int o_pts = plan->o_pts, t_pts = plan->t_pts, no_pt_ph = plan->no_pt_ph;
    // Holds bare pointers into the caller's vectors. Atoms count from 1, so each vector needs
    // no_atoms + 1 entries.
    const StageInput in{no_atoms, x.data(), y.data(), z.data(), &orient};

    MediumPart bilayer, rod;
    // A last index of -1 means an empty list, and the stage is skipped. A bicelle can still go on
    // with the free positions beyond the lists.
    if (bicelle && t_pts >= 0)
        bilayer = bilayer_part(kernels, settings, in, model, t_pts, saupe_dev, pool);
    // The rim of a bicelle is simulated as a rod, with the same grid and stage as phage.
    if ((rim || phage) && no_pt_ph >= 0)
        rod = rod_part(kernels, settings, in, model, no_pt_ph, saupe_dev, pool);
    const Saupe result = combine_media(settings, rim, bicelle, bilayer, rod);
    scale_by_positions(settings, phage, o_pts, bilayer.total, no_add_orient, no_add_ph_orient,
                       result, saupe_weight);
}

}  // namespace

Saupe bicelle_with_rim(const EffectiveSettings& settings, const Saupe& bilayer,
                       int bilayer_positions, const Saupe& rim, int rim_positions) {
    // Guards the division below; this also ends a run whose rim list was empty, as its part then
    // counts 0 positions.
    if (rim_positions == 0) nerror(fatal_text::too_dense);
    const double ratio = static_cast<double>(bilayer_positions) / rim_positions;
    Saupe result{};
    for (size_t e = 0; e < 5; ++e) {
        // With a molar ratio of 3, 60 bilayer and 30 rim positions, order_rel 1, and elements 0.4
        // and 0.3, the bracket is 0.4 - 1/3 * 2 * 0.3 = 0.2 and the last factor 1 / (1/3 + 1) =
        // 0.75, giving 0.15.
        result[e] =
            (bilayer[e] - (1 / settings.molar_ratio) * ratio * settings.order_rel * rim[e]) *
            (1 / (1 / settings.molar_ratio + 1));
    }
    return result;
}

void run_stage(const StageKernel& kernel, const Orientations& orient, PositionSums& sums,
               ThreadPool* pool) {
    sums.clear(kernel.last());
    // With one thread each orientation is added as soon as it is answered, which already is the
    // increasing order that the sums need.
    if (!pool || pool->threads() == 1) {
        const auto scratch = kernel.scratch();
        std::vector<char> free;
        for (int i = 1; i <= orient.n(); ++i) {
            kernel.free_positions(i, *scratch, free);
            sums.add_free(orient, i, free);
        }
        return;
    }
    // Scratch of every thread made here, in order, so that a failed
    // allocation ends the run as in one thread.
    std::vector<std::unique_ptr<KernelScratch>> scratch;
    for (int t = 0; t < pool->threads(); ++t) scratch.push_back(kernel.scratch());
    std::vector<std::vector<char>> free(static_cast<size_t>(pool->threads()));
    AllowedPairs pairs;
    // The middle step only records which pairs are allowed; sums is changed in the last one.
    // Adding from several threads directly would make the rounding depend on their timing.
    in_orientation_blocks(
        orient.n(), pool, [&](int first, int count) { pairs.reset(first, count, kernel.last()); },
        [&](int i, int slot) {
            // The slot selects scratch and buffer, so it must stay below pool->threads(), and two
            // orientations answered at once must not share one.
            auto& f = free[static_cast<size_t>(slot)];
            kernel.free_positions(i, *scratch[static_cast<size_t>(slot)], f);
            pairs.allow(i, f);
        },
        [&](int, int) { pairs.add_to(orient, sums, pool); });
}

void bilayer_stage(const StageInput& in, const std::vector<float>& pot_dist, int t_pts,
                   PositionSums& sums) {
    // No pool is passed, so this takes the one-thread path of run_stage; the temporary kernel
    // lives until the call returns.
    run_stage(*bilayer_kernel(in, pot_dist, t_pts), *in.orient, sums);
}

void bilayer_stage_reference(const StageInput& in, const std::vector<float>& pot_dist, int t_pts,
                             PositionSums& sums) {
    run_stage(*bilayer_kernel_reference(in, pot_dist, t_pts), *in.orient, sums);
}

void cylinder_stage(const StageInput& in, const Grid& grid_ph, int no_pt_ph, double radius2,
                    PositionSums& sums) {
    run_stage(*cylinder_kernel(in, grid_ph, no_pt_ph, radius2), *in.orient, sums);
}

void cylinder_stage_reference(const StageInput& in, const Grid& grid_ph, int no_pt_ph,
                              double radius2, PositionSums& sums) {
    run_stage(*cylinder_kernel_reference(in, grid_ph, no_pt_ph, radius2), *in.orient, sums);
}

std::optional<SimulationPlan> simulation_plan(const EffectiveSettings& settings,
                                              const MediumModel& model,
                                              const Orientations& orient) {
    if (settings.grid_type != 2) return std::nullopt;
    SimulationPlan p;
    p.bicelle = settings.liquid_type == 1;
    p.phage = settings.liquid_type == 2;
    // The rim needs the exact value 1.0; any other setting leaves the bicelle with its bilayer
    // alone.
    p.rim = p.bicelle && settings.bic_phage == 1.0;
    if (!p.bicelle && !p.phage) return std::nullopt;
    p.o_pts = orient.n();
    // o_pts later divides the counts, so zero must not get past this point.
    if (p.o_pts < 1) nerror(fatal_text::no_orientations);
    // The last index, not a count: 40 rows allow at most 39, and an empty list gives -1 whatever
    // the model states. The same holds for the rod list below.
    p.t_pts = std::min(model.no_of_grid_points, static_cast<int>(model.model_grid.size()) - 1);
    p.no_pt_ph =
        std::min(model.no_of_grid_ph_pts, static_cast<int>(model.model_grid_ph.size()) - 1);
    return p;
}

void simulate_alignment3(const EffectiveSettings& settings, int no_atoms, int no_add_orient,
                         int no_add_ph_orient, const std::vector<double>& x,
                         const std::vector<double>& y, const std::vector<double>& z,
                         const MediumModel& model, const Orientations& orient,
                         const Saupe& saupe_dev, Saupe& saupe_weight, ThreadPool* pool) {
    simulate(fast_kernels, settings, no_atoms, no_add_orient, no_add_ph_orient, x, y, z, model,
             orient, saupe_dev, saupe_weight, pool);
}

void simulate_alignment3_reference(const EffectiveSettings& settings, int no_atoms,
                                   int no_add_orient, int no_add_ph_orient,
                                   const std::vector<double>& x, const std::vector<double>& y,
                                   const std::vector<double>& z, const MediumModel& model,
                                   const Orientations& orient, const Saupe& saupe_dev,
                                   Saupe& saupe_weight) {
    // The yardstick runs on one thread.
    simulate(reference_kernels, settings, no_atoms, no_add_orient, no_add_ph_orient, x, y, z, model,
             orient, saupe_dev, saupe_weight, nullptr);
}

}  // namespace kavo

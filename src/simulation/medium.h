// Medium model: derived bicelle quantities and the obstacle position lists.
#pragma once

#include "core/limits.h"
#include "core/records.h"
#include "core/settings.h"

namespace kavo {

// The bicelle quantities derived from the given settings and the obstacle
// dimension: the effective molar ratio, radius_bic, step_out_length and
// order_rel. Ends the run when the concentration cannot form the medium.
// Given settings only, so the effective ratio is never refined again.
struct BicelleRefinement {
    double molar_ratio = 0.0, radius_bic = 0.0, step_out_length = 0.0, order_rel = 0.0;
};
BicelleRefinement refine_bicelle(const Settings& given, double max_obs_dim);

struct MediumModel {
    Grid model_grid;     // bilayer positions, rows 0..no_of_grid_points
    Grid model_grid_ph;  // cylinder positions, rows 0..no_of_grid_ph_pts
    int no_of_grid_points = 0;
    int no_of_grid_ph_pts = 0;
    double max_abstand = 0.0;
    double max_abstand_ph = 0.0;
};

// Builds the lists for grid_type 2; returns the last bilayer index.
int setup_model(const EffectiveSettings& settings, double min_protein_length,
                double max_protein_length, MediumModel& model);

}  // namespace kavo

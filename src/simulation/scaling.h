// Obstacle density scaling: positions beyond the lists (bicelle) or the
// weighted cell of a rod (phage).
#pragma once

#include "core/settings.h"

namespace kavo {

void calculate_scaling(const EffectiveSettings& settings, double final_distance, int& no_pt,
                       int& no_pt_ph);

// Phage: radius of the cell around one rod (Angstrom), as the count above uses it.
double phage_cell_radius(const EffectiveSettings& settings);

}  // namespace kavo

// Surface module: the dot-surface calculation by the double cubic lattice
// method on the unit-sphere dot sets.
#pragma once

#include <span>
#include <vector>

#include "core/diagnostics.h"
#include "core/parallel.h"
#include "selection/dot_sets.h"

namespace kavo {

// Bit of `mode` that asks nsc_dclm for the per-sphere areas.
inline constexpr int FLAG_ATOM_AREA = 04;

// Solvent-accessible area of nat spheres (centres co[3i..3i+2], radii
// radius[i]) with about densit dots per sphere. Writes the total area and,
// with FLAG_ATOM_AREA, the per-sphere areas; returns 0, or 1 (outputs
// untouched) when no dot set could be built or nat is 0. The spheres are
// spread over the pool's threads (none: one thread), with the same areas.
int nsc_dclm(std::span<const double> co, std::span<const double> radius, int nat, int densit,
             int mode, double& value_of_area, std::vector<double>& at_area,
             Diagnostics& diagnostics, ThreadPool* pool = nullptr);

}  // namespace kavo

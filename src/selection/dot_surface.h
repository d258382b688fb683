// Surface module: the dot-surface calculation by the double cubic lattice
// method on the unit-sphere dot sets.
#pragma once

#include <cstddef>
#include <functional>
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

// Whether each sphere is exposed: exposed_if(i, area) on the accessible area
// that nsc_dclm would give sphere i (a verdict that never turns false as the
// area grows). Counting a sphere's dots stops once its verdict is certain,
// so the verdicts are nsc_dclm's and come sooner. Warnings and return value
// as nsc_dclm's.
int nsc_exposed(std::span<const double> co, std::span<const double> radius, int nat, int densit,
                const std::function<bool(std::size_t, double)>& exposed_if,
                std::vector<char>& exposed, Diagnostics& diagnostics, ThreadPool* pool = nullptr);

}  // namespace kavo

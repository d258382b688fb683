// Steric obstruction simulation.
#pragma once

#include <vector>

#include "core/parallel.h"
#include "core/records.h"
#include "core/settings.h"
#include "simulation/medium.h"
#include "simulation/orientations.h"

namespace kavo {

// Centred coordinates x/y/z[1..no_atoms]; writes saupe_weight. The
// orientations are split over the pool's threads (none: one thread); the
// result is the same bit for bit.
void simulate_alignment3(const EffectiveSettings& settings, int no_atoms, int no_add_orient,
                         int no_add_ph_orient, const std::vector<double>& x,
                         const std::vector<double>& y, const std::vector<double>& z,
                         const MediumModel& model, const Orientations& orient,
                         const Saupe& saupe_dev, Saupe& saupe_weight, ThreadPool* pool = nullptr);

}  // namespace kavo

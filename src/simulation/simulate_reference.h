// The steric simulation with the straightforward stages: every atom tested
// at every position in every orientation. Slow; kept as the yardstick that
// the fast kernels of simulate_alignment3 must match bit for bit.
#pragma once

#include <vector>

#include "core/records.h"
#include "core/settings.h"
#include "simulation/medium.h"
#include "simulation/orientations.h"

namespace kavo {

void simulate_alignment3_reference(const EffectiveSettings& settings, int no_atoms,
                                   int no_add_orient, int no_add_ph_orient,
                                   const std::vector<double>& x, const std::vector<double>& y,
                                   const std::vector<double>& z, const MediumModel& model,
                                   const Orientations& orient, const Saupe& saupe_dev,
                                   Saupe& saupe_weight);

}  // namespace kavo

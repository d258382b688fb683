// Internuclear vectors of the couplings, built from all atoms read.
#pragma once

#include "core/records.h"

namespace kavo {

// Fills coor_x/y/z and has_vector of every record; records without a vector
// are reported once on stderr.
void reading_vectors(Couplings& couplings, const Atoms& atoms);

} // namespace kavo

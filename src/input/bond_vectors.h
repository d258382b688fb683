// Internuclear vectors of the couplings, built from all atoms read.
#pragma once

#include "core/diagnostics.h"
#include "core/records.h"

namespace kavo {

// Fills coor_x/y/z and has_vector of every record; each record without a
// vector gets one message (standard error) after all are filled.
void reading_vectors(Couplings& couplings, const Atoms& atoms, Diagnostics& diagnostics);

}  // namespace kavo

// Coupling file reader (-D).
#pragma once

#include "core/records.h"

namespace kavo {

// Reads the open coupling file of position 3 when -D was given (and closes
// it); returns the number of records, 0 without -D.
int reading_DCfile(OptionState& options, Couplings& couplings);

} // namespace kavo

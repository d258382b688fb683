// Coupling file reader (-D).
#pragma once

#include <cstdio>

#include "core/records.h"

namespace kavo {

// Reads the coupling records of an open file (the caller closes it) into
// `couplings`; returns their number. No file (nullptr) gives no records.
int reading_DCfile(std::FILE* file, Couplings& couplings);

} // namespace kavo

// Structure file reader: the ATOM records of a file of the PDB kind.
#pragma once

#include <string>

#include "core/records.h"

namespace kavo {

// Reads the file into `atoms` (positions 1..n) and returns n.
int reading_PDBfile(const std::string& dateiname, Atoms& atoms);

} // namespace kavo

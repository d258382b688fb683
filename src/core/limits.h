// The limits of a run that are behaviour, not storage: what the program
// accepts, in one place with the figures its messages quote.
#pragma once

#include <cstddef>

namespace kavo {

// Atoms a PDB-format file (or Python's arrays) is read for; one more known
// atom ends the run. mmCIF files are read whole.
inline constexpr int max_structure_atoms = 4998;

// Measured couplings one coupling file holds.
inline constexpr int max_couplings = 4998;

// Orientations of the sampling: a set reaching this many ends the run (at
// most 279998 are sampled).
inline constexpr int max_orientations = 279999;

// Rows of an obstacle position list (last index 999).
inline constexpr int max_obstacle_positions = 1000;

// Entries of a selection list (excluded residues, atom types).
inline constexpr int MAX_SELECT = 499;

// A parameter-file line holds a key and a number; beyond this the reader
// stops instead of growing one endless line.
inline constexpr std::size_t max_parameter_line = 4096;

}  // namespace kavo

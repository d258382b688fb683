// Notes on what a run did with its couplings and on the limits it ran into,
// emitted by the run around the stages they concern.
#pragma once

#include <string>

#include "core/diagnostics.h"
#include "core/records.h"
#include "core/settings.h"

namespace kavo {

// A structure with no hydrogen atom gives none of the couplings whose pair
// holds one (N-H, CA-HA, C'-HN) a bond vector: one note for all of them,
// pointing to --add-hydrogens.
void note_no_hydrogens(const std::string& file_name, const Atoms& atoms, const Couplings& couplings,
                       Diagnostics& notes);

// Couplings whose residue has no atom in the structure.
void note_couplings_without_residue(const std::string& file_name, const Couplings& couplings,
                                    const Atoms& atoms, Diagnostics& diagnostics);

// After the simulation: a steric model of fewer than three atoms has no
// shape a medium could align, so its tensor is zero. (Atoms on one line are
// a rod, and align.)
void note_no_shape(const Atoms& model, Diagnostics& notes);

// Before the orientation set is built: more orientations than the limit.
void note_orientation_limit(const EffectiveSettings& settings, Diagnostics& diagnostics);

// Before the obstacle positions are laid out: more positions than the limit.
void note_obstacle_limit(const EffectiveSettings& settings, double min_length, double max_length,
                         Diagnostics& diagnostics);

// With -D: the fit is skipped for five or fewer usable measured couplings.
void note_svd_skipped(int usable_couplings, Diagnostics& diagnostics);

// At the end of a run that was asked for replicas but has no fit to repeat.
void note_no_uncertainty(int replicas, bool fitted, Diagnostics& diagnostics);

}  // namespace kavo

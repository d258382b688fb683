// Surface atom filter: keeps the solvent-exposed atoms of the molecule.
#pragma once

#include "core/diagnostics.h"
#include "core/parallel.h"
#include "core/records.h"

namespace kavo {

// Probe radius added to every atomic radius, Angstrom.
inline constexpr double PROBE_RADIUS = 1.4;
// Dot density of the surface calculation (752 dots per sphere).
inline constexpr int NSC_DENSITY = 700;

// Atomic radius of an atom type, Angstrom.
float get_radius(int atomtype);

// True when the accessible area of the probe-enlarged sphere exceeds half the
// area of the bare sphere of radius r (evaluated in double).
bool is_surface_atom(double accessible_area, float r);

// Keeps, in order, the atoms 1..no_atom whose accessible area passes
// is_surface_atom, and stores their number in no_atom. Returns 0, or 1 after
// the message "error occured\n" (standard output) when the surface
// calculation failed (atoms and count unchanged).
int routine_calling_NSC(int& no_atom, Atoms& atoms, Diagnostics& diagnostics,
                        ThreadPool* pool = nullptr);

}  // namespace kavo

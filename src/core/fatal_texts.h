// The texts a run ends with through nerror and nrerror (core/error.h), each
// defined once. The settings' refusals stand in the key table
// (core/setting_keys.h); texts that name a file are made where it is read.
#pragma once

namespace kavo::fatal_text {

// Structure and coupling files.
inline constexpr const char* too_many_atoms = "Too many atoms ...";
inline constexpr const char* no_atoms_found = "No atoms found in the PDB file ...";
inline constexpr const char* too_many_couplings = "Too many measured dipolar couplings ...";
inline constexpr const char* not_enough_memory = "Not enough memory ...";

// The selection lists asked at the prompt.
inline constexpr const char* invalid_residue_count = "Invalid number of residues ...";
inline constexpr const char* invalid_residue = "Invalid residue number ...";
inline constexpr const char* invalid_atom_type_count = "Invalid number of atom types ...";
inline constexpr const char* invalid_atom_type = "Invalid atom type index ...";

// The steric model and its medium.
inline constexpr const char* no_atoms_left = "No atoms left for the steric model ...";
inline constexpr const char* no_residue_left = "No residue left for the steric model ...";
inline constexpr const char* surface_failed = "NSC error occured";
inline constexpr const char* too_many_obstacle_positions =
    "Too many obstacle positions: increase GRID_SPACING ...";
inline constexpr const char* phage_concentration = "LIPID_CONCENTRATION must be greater than 0 ...";
inline constexpr const char* no_bicelles = "LIPID_CONCENTRATION too low: no bicelles can form ...";
inline constexpr const char* too_many_orientations = "Too many requested orientations ...";
inline constexpr const char* no_orientations =
    "DIGIT_BETA, DIGIT_ALPHA and DIGIT_GAMMA must be at least 1 ...";
inline constexpr const char* too_dense =
    "Medium too dense for this molecule: no free positions ...";
inline constexpr const char* too_strong =
    "Electrostatic energy too large for a Boltzmann weight: lower MEDIUM_CHARGE or raise "
    "IONIC_STRENGTH ...";

// Numerical failures (nrerror).
inline constexpr const char* betai_range = "Bad x in routine betai";
inline constexpr const char* betacf_iterations = "a or b too big, or MAXIT too small in betacf";
inline constexpr const char* jacobi_iterations = "Too many iterations in routine jacobi";
inline constexpr const char* atom_temp_allocation = "allocation failure for atom_temp";

}  // namespace kavo::fatal_text

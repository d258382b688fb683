// Atom-type and residue-type name tables.
#pragma once

#include <string_view>

#include "core/diagnostics.h"

namespace kavo {

// Atom-type index of a name; unknown names give -999 and the message
// "There is a atom of unknown type: %s\n" (standard output).
int get_atom_type_index(std::string_view name, Diagnostics& diagnostics);

// Residue-type index 1..269 (the current nucleotide names DA, DC, DG, DT, DU,
// A, G, U share the numbers of ADE, CYT, GUA, THY, URA); unknown names give -999 and the message
// "There is a residue of unknown type: %s\n" (standard output).
int get_aa_index(std::string_view name, Diagnostics& diagnostics);

// A record left out for an unknown name: the message
// "Lines with unknown entries in the PDB file are ignored!\n" (standard output).
void record_left_out(Diagnostics& diagnostics);

// The same lookups without the message (-999 for an unknown name).
int find_atom_type_index(std::string_view name);
int find_aa_index(std::string_view name);

inline constexpr int unknown_index = -999;

// The tables' first name of an atom-type or residue-type index (several names
// may share one, as H and HN); empty for an index the tables do not hold.
std::string_view atom_type_name(int index);
std::string_view residue_type_name(int index);

// Atom-type indices of the table that other parts of the program name.
inline constexpr int atom_type_C = 1;
inline constexpr int atom_type_CA = 114;
inline constexpr int atom_type_CB = 121;
inline constexpr int atom_type_N = 211;
inline constexpr int atom_type_HA = 476;
inline constexpr int atom_type_H = 551;  // H and HN
// The one type with a larger radius in the surface filter.
inline constexpr int atom_type_MG = 323;
// Highest index of a heavy atom; hydrogens lie above it.
inline constexpr int max_heavy_atom_type = 328;

}  // namespace kavo

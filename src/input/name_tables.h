// Atom-type and residue-type name tables.
#pragma once

#include <string_view>

#include "core/diagnostics.h"

namespace kavo {

// Atom-type index of a name; unknown names give -999 and the message
// "There is a atom of unknown type: %s\n" (standard output).
int get_atom_type_index(std::string_view name, Diagnostics& diagnostics);

// Residue-type index 1..269; unknown names give -999 and the message
// "There is a residue of unknown type: %s\n" (standard output).
int get_aa_index(std::string_view name, Diagnostics& diagnostics);

// The same lookups without the message (-999 for an unknown name).
int find_atom_type_index(std::string_view name);
int find_aa_index(std::string_view name);

inline constexpr int unknown_index = -999;

} // namespace kavo

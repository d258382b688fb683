// Atom selection: the atoms that form the steric model.
#pragma once

#include <vector>

#include "core/diagnostics.h"
#include "core/limits.h"
#include "core/parallel.h"
#include "core/records.h"
#include "core/settings.h"
#include "input/name_tables.h"

namespace kavo {

// The user's lists of the selection modes.
struct SelectionLists {
    std::vector<int> excluded_residues;  // SELECT_FLAG 1 and 12
    std::vector<int> atom_types;         // SELECT_FLAG 2 and 12: the types kept
};

inline bool uses_residue_list(int select_flag) { return select_flag == 1 || select_flag == 12; }
inline bool uses_atom_type_list(int select_flag) { return select_flag == 2 || select_flag == 12; }

// Compacts `atoms` in place: hydrogens (PROTON_FLAG 0), the lists of the
// selection mode, then the surface filter (SELECT_FLAG 0 and 1). Returns the
// number of atoms kept; the record is truncated to them. The surface
// calculation runs on the pool's threads (none: one thread).
int select_atoms(Atoms& atoms, const EffectiveSettings& settings, const SelectionLists& lists,
                 Diagnostics& diagnostics, ThreadPool* pool = nullptr);

// Highest atom-type index of a heavy atom; hydrogens lie above it.
inline constexpr int MAX_HEAVY_ATOM_TYPE = max_heavy_atom_type;

// Compactions of atoms 1..n in place, order kept; each returns the number kept.
// `select` holds the user's list at entries 1..no_select.
int remove_protons(int n, Atoms& atoms);
int remove_residues(int n, Atoms& atoms, int no_select, const std::vector<int>& select);
int select_atomtypes(int n, Atoms& atoms, int no_select, const std::vector<int>& select);

}  // namespace kavo

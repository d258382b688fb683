// Atom selection: the atoms that form the steric model.
#pragma once

#include <cstdio>

#include "driver/settings.h"
#include "driver/types.h"

namespace kavo {

// Compacts `atoms` in place; prompts (SELECT_FLAG 1, 2, 12) read from `in`.
// Returns the number of atoms kept.
int select_atoms(Atoms& atoms, const Settings& settings, std::FILE* in);

} // namespace kavo

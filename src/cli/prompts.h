// The questions of the command line that a parameter file does not answer:
// the lists of the selection modes, asked on standard output and read from
// a stream.
#pragma once

#include <cstdio>

#include "core/settings.h"
#include "selection/select_atoms.h"

namespace kavo {

// Asks for the lists SELECT_FLAG needs (1 and 12: residues to exclude, echoed
// back; 2 and 12: atom types to keep) and reads them from `in`; a bad count
// or entry ends the run.
SelectionLists ask_selection_lists(const Settings& settings, std::FILE* in);

}  // namespace kavo

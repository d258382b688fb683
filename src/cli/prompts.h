// The questions of the command line: the medium and the concentration when
// no parameter file is given, and the lists of the selection modes, asked on
// standard output and read from a stream.
#pragma once

#include <cstdio>
#include <string>

#include "core/diagnostics.h"
#include "core/settings.h"
#include "selection/select_atoms.h"

namespace kavo {

// The settings as given: from the open parameter file of -A, read to its end
// (the caller closes it), or without one (nullptr) from the two questions
// asked on `in`. Notes name `file_name`.
void read_auto(std::FILE* parameter_file, Settings& settings, std::FILE* in,
               Diagnostics& diagnostics, const std::string& file_name = {});

// A prompt answered with no number (or not at all): which value stays.
void note_prompt_answer(bool end_of_input, const char* what, const std::string& kept,
                        Diagnostics& diagnostics);

// Asks for the lists SELECT_FLAG needs (1 and 12: residues to exclude, echoed
// back; 2 and 12: atom types to keep) and reads them from `in`; a bad count
// or entry ends the run.
SelectionLists ask_selection_lists(const KeyedSettings& settings, std::FILE* in);

}  // namespace kavo

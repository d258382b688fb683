// Structure reader for mmCIF text (through gemmi's CIF parser): the ATOM rows
// of _atom_site, by author names and numbers, with the column reader's rules
// for names, alternate locations and messages. No atom limit.
#pragma once

#include <string>
#include <vector>

#include "core/diagnostics.h"
#include "core/records.h"
#include "input/structure_formats.h"

namespace kavo {

// Reads the atoms of `selection` into `atoms` (positions 1..n) and returns n;
// `name` is the file name for messages.
int read_mmcif(const std::string& text, const std::string& name,
               const StructureSelection& selection, Atoms& atoms, StructureSummary& summary,
               Diagnostics& diagnostics);

// The model numbers of the atom table in file order, each once.
std::vector<int> mmcif_model_numbers(const std::string& text, const std::string& name);

}  // namespace kavo

// The CA atoms of every model of a structure, model by model: what the
// comparison of an NMR ensemble's models needs, read in one pass.
#pragma once

#include <vector>

#include "core/records.h"
#include "input/structure_reader.h"

namespace kavo {

// One atom record of CA atoms per model, in file order, with the chains of
// `selection` (its model is not read); nothing for a file of one model.
// PDB format by a scan of the lines (ATOM records between MODEL and ENDMDL,
// in the columns of the format or as words, the first alternate location);
// mmCIF through its reader.
std::vector<Atoms> calphas_of_models(StructureSource& source, const StructureSelection& selection);

}  // namespace kavo

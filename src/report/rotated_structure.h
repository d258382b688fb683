// --rotated: the structure as read, turned into the principal frame of the
// predicted or the fitted tensor and written as PDB or mmCIF.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "report/molecule.h"
#include "report/molecule_view.h"
#include "run/run.h"

namespace kavo {

// The format named by the ending: .pdb or .ent for PDB, .cif or .mmcif for
// mmCIF (any case).
std::optional<StructureFileFormat> structure_format_of(const std::string& path);

// The remark lines: the tensor, the frame and how the coordinates were made.
std::vector<std::string> rotated_remarks(const TensorAnalysis& t, TensorChoice choice,
                                         const MoleculeFrame& molecule);

// Writes the file (through a temporary beside it); Fatal naming it when it
// cannot be written. `choice` fit needs r.svd.
void write_rotated_structure(const std::string& path, const Molecule& m, const RunResult& r,
                             TensorChoice choice);

}  // namespace kavo

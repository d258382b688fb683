// The helices and strands a structure file records: HELIX and SHEET records
// of PDB-format text, _struct_conf and _struct_sheet_range of mmCIF. Only
// drawn beside the couplings, so a record that does not read is left out.
#pragma once

#include <string>
#include <vector>

#include "input/structure_reader.h"

namespace kavo {

struct SecondaryElement {
    enum class Kind { helix, strand };
    Kind kind = Kind::helix;
    std::string chain;        // author chain identifier; empty when the file gives none
    int first = 0, last = 0;  // author residue numbers, both included
};

// In file order; empty when the file records none.
std::vector<SecondaryElement> secondary_structure(const StructureSource& source);

std::vector<SecondaryElement> pdb_secondary_structure(const std::string& text);
std::vector<SecondaryElement> mmcif_secondary_structure(const std::string& text);

}  // namespace kavo

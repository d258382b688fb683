// kavo.Structure: the atom record of one molecule.
#pragma once

#include <string>
#include <vector>

#include "core/records.h"

namespace kavo::python {

struct StructureObject {
    kavo::Atoms atoms;
    std::vector<std::string> diagnostics;
    std::string format = "arrays";  // "pdb", "mmcif", or "arrays" (from_arrays)
    bool gzipped = false;
    int model = 0;            // the model read; 0: every model
    std::vector<int> models;  // model numbers of the file, in file order
};

}  // namespace kavo::python

// kavo.Structure: the atom record of one molecule.
#pragma once

#include <string>
#include <vector>

#include "core/records.h"

namespace kavo::python {

struct StructureObject {
    kavo::Atoms atoms;
    std::vector<std::string> diagnostics;
};

} // namespace kavo::python

// kavo.Couplings: measured couplings as the coupling readers give them.
#pragma once

#include <string>
#include <vector>

#include "core/diagnostics.h"
#include "core/records.h"

namespace kavo::python {

struct CouplingsObject {
    kavo::Couplings couplings;  // no bond vectors: a structure brings them
    std::vector<kavo::Diagnostic> diagnostics;
    std::string path;       // the file read, as the run's notes name it
    bool flip_15n = false;  // the 15N couplings were negated as read
};

}  // namespace kavo::python

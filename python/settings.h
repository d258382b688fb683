// kavo.Settings: the settings of a run, as the parameter file gives them.
#pragma once

#include <string>
#include <vector>

#include "core/diagnostics.h"
#include "core/settings.h"

namespace kavo::python {

struct SettingsObject {
    kavo::Settings given;                // keyed values as given, the rest defaults
    kavo::EffectiveSettings used;        // what the run uses: fixed and refined
    std::vector<int> excluded_residues;  // SELECT_FLAG 1 and 12
    std::vector<int> atom_types;         // SELECT_FLAG 2 and 12: atom-type indices
    std::vector<kavo::Diagnostic> diagnostics;
};

}  // namespace kavo::python

// From the settings a user gives to the settings a run uses.
#pragma once

#include "core/settings.h"

namespace kavo {

// The fixes that follow the parameter file or the prompts: the atom radius
// of the surface modes and the obstacle dimension of the medium.
void fix_settings(Settings& settings);

// Ends the run for settings that no later stage can run with.
void check_settings(const Settings& settings);

// The fixes, the checks (fatal), then the derived bicelle quantities. Apply
// it once: the bicelle refinement replaces MOLAR_RATIO by the effective ratio.
Settings effective_settings(const Settings& given);

}  // namespace kavo

// From the settings a user gives to the settings a run uses.
#pragma once

#include "core/settings.h"

namespace kavo {

// The settings a run uses: the given ones with the atom radius of the
// surface modes (1.4), the obstacle dimension of the medium and the medium's
// charge when none is given; then checked (a setting that no stage can run
// with ends the run); then the derived bicelle quantities, MOLAR_RATIO
// becoming the effective ratio. It takes given settings only: nothing is
// refined twice.
EffectiveSettings effective_settings(const Settings& given);

// Ends the run, with the text effective_settings would end it with, for given
// settings that no run can use; the command line asks before it reads
// anything else.
void check_settings(const Settings& given);

}  // namespace kavo

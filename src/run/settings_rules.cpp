#include "run/settings_rules.h"

#include <cmath>

#include "core/file.h"  // nerror
#include "core/setting_keys.h"
#include "simulation/electrostatics.h"
#include "simulation/medium.h"

namespace kavo {

void fix_settings(Settings& settings) {
    if (settings.select_flag == 0 || settings.select_flag == 1) settings.atom_radius = 1.4;
    if (settings.liquid_type == 1) settings.max_obs_dim = 20.0;
    if (settings.liquid_type == 2) settings.max_obs_dim = 30.0;
    settings.medium_charge = medium_charge(settings);  // the medium's default if not given
}

void check_settings(const Settings& s) {
    // In this order, so that of several impossible settings the same one is
    // named whatever the table's order.
    for (const char* name : {"ANISOTROPIC_MEDIUM:", "GRID_TYPE:", "DIGIT_BETA:", "DIGIT_ALPHA:",
                             "DIGIT_GAMMA:", "GRID_SPACING:", "ATOM_RADIUS:", "ELECTROSTATIC:",
                             "IONIC_STRENGTH:", "PH:", "TEMPERATURE:", "MEDIUM_CHARGE:"}) {
        const SettingKey& key = *find_setting_key(name);
        const double value = key.value(s);
        // A key whose default is NaN (MEDIUM_CHARGE) is NaN until given.
        const bool not_given = std::isnan(value) && std::isnan(key.value(Settings{}));
        if (!not_given && !key.accepted.contains(value)) nerror(key.refusal);
    }
}

Settings effective_settings(const Settings& given) {
    Settings s = given;
    fix_settings(s);
    check_settings(s);
    refine_bicelle(s);
    return s;
}

}  // namespace kavo

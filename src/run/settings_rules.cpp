#include "run/settings_rules.h"

#include <cmath>

#include "core/file.h"  // nerror
#include "core/setting_keys.h"
#include "simulation/electrostatics.h"
#include "simulation/medium.h"

namespace kavo {

namespace {

// The fixes that follow the parameter file or the prompts.
void fix(EffectiveSettings& s) {
    if (s.select_flag == 0 || s.select_flag == 1) s.atom_radius = 1.4;
    if (s.liquid_type == 1) s.max_obs_dim = 20.0;
    if (s.liquid_type == 2) s.max_obs_dim = 30.0;
    s.medium_charge = medium_charge(s);  // the medium's default if not given
}

void check(const EffectiveSettings& s) {
    // In this order, so that of several impossible settings the same one is
    // named whatever the table's order.
    for (const char* name : {"ANISOTROPIC_MEDIUM:", "GRID_TYPE:", "DIGIT_BETA:", "DIGIT_ALPHA:",
                             "DIGIT_GAMMA:", "GRID_SPACING:", "ATOM_RADIUS:", "ELECTROSTATIC:",
                             "IONIC_STRENGTH:", "PH:", "TEMPERATURE:", "MEDIUM_CHARGE:"}) {
        const SettingKey& key = *find_setting_key(name);
        if (!key.accepted.contains(key.value(s))) nerror(key.refusal);
    }
}

}  // namespace

EffectiveSettings effective_settings(const Settings& given) {
    EffectiveSettings s;
    static_cast<KeyedSettings&>(s) = given;
    fix(s);
    check(s);
    const BicelleRefinement bicelle = refine_bicelle(given, s.max_obs_dim);
    s.molar_ratio = bicelle.molar_ratio;
    s.radius_bic = bicelle.radius_bic;
    s.step_out_length = bicelle.step_out_length;
    s.order_rel = bicelle.order_rel;
    return s;
}

void check_settings(const Settings& given) { effective_settings(given); }

}  // namespace kavo

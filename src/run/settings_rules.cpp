#include "run/settings_rules.h"

#include <cmath>

#include "core/file.h"  // nerror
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
    if (s.liquid_type != 1 && s.liquid_type != 2)
        nerror("Either 1 (bicelle) or 2 (phage) must be selected...");
    if (s.grid_type != 2) nerror("GRID_TYPE must be 2 ...");
    if (s.dig_theta < 1 || s.dig_phi < 1 || s.dig_psi < 1)
        nerror("DIGIT_BETA, DIGIT_ALPHA and DIGIT_GAMMA must be at least 1 ...");
    if (!(s.grid_spacing > 0.0)) nerror("GRID_SPACING must be greater than 0 ...");
    if (s.atom_radius < 0.0) nerror("ATOM_RADIUS must not be negative ...");
    if (s.electrostatic != 0 && s.electrostatic != 1) nerror("ELECTROSTATIC must be 0 or 1 ...");
    // Below 0.1 mM the Debye length exceeds 300 A and the weights reach 1
    // only thousands of positions out: no sample is that salt-free.
    if (!(s.ionic_strength >= 1e-4)) nerror("IONIC_STRENGTH must be at least 0.0001 mol/L ...");
    if (!(s.ph >= 0.0 && s.ph <= 14.0)) nerror("PH must lie between 0 and 14 ...");
    // The permittivity of water is known for liquid water only.
    if (!(s.temperature >= 273.15 && s.temperature <= 373.15))
        nerror("TEMPERATURE must lie between 273.15 and 373.15 K ...");
    // Far beyond any medium (Pf1 carries about 10 e/nm bare, a fully charged
    // bilayer about 2.5 e/nm^2); not given (NaN) passes.
    if (std::fabs(s.medium_charge) > 1000.0)
        nerror("MEDIUM_CHARGE must lie between -1000 and 1000 ...");
}

Settings effective_settings(const Settings& given) {
    Settings s = given;
    fix_settings(s);
    check_settings(s);
    refine_bicelle(s);
    return s;
}

}  // namespace kavo

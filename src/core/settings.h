// The settings of a run: as given, and as the run uses them.
#pragma once

#include <limits>

namespace kavo {

// Linear charge of the phage rod when MEDIUM_CHARGE is not given, e/nm:
// calibrated on two Pf1 data sets at 15 mg/ml phage (LIPID_CONCENTRATION
// 0.015; docs/electrostatics.md) on both the correlation with the measured
// couplings and the magnitude: where both r are at least 0.8, the charge whose
// worse predicted-to-fitted Da ratio is closest to 1 (1.09 and 0.89 here).
inline constexpr double calibrated_phage_charge = -4.1;

// The values of the parameter-file keys, as given or as used.
struct KeyedSettings {
    int liquid_type = 1;          // ANISOTROPIC_MEDIUM: 1 bicelle, 2 phage
    double bic_phage = 0.0;       // BICELLE_PHAGE: exactly 1.0 adds the rim
    double molar_ratio = 3.0;     // MOLAR_RATIO (used: the effective ratio)
    int grid_type = 2;            // GRID_TYPE
    double grid_spacing = 0.5;    // GRID_SPACING, Angstrom
    int dig_theta = 9;            // DIGIT_BETA
    int dig_phi = 18;             // DIGIT_ALPHA
    int dig_psi = 18;             // DIGIT_GAMMA
    double concentration = 0.05;  // LIPID_CONCENTRATION, g/ml
    double atom_radius = 3.0;     // ATOM_RADIUS, Angstrom (used: 1.4 in the surface modes)
    int select_flag = 0;          // SELECT_FLAG: 0, 1, 2, 12
    int H_flag = 0;               // PROTON_FLAG: 0 removes hydrogens
    double rotate_ok = 0.0;       // ROTATE_FLAG: accepted, never read
    double nherror = 1.5;         // NHerror: N-H coupling error, Hz
    int pr_eigen = 0;             // PRINT_EIGEN
    // Charged media (used only when electrostatic is 1).
    int electrostatic = 0;         // ELECTROSTATIC: 0 steric only, 1 adds the charges
    double ionic_strength = 0.05;  // IONIC_STRENGTH, mol/L of 1:1 salt
    double ph = 7.0;               // PH
    double temperature = 298.0;    // TEMPERATURE, K
    // MEDIUM_CHARGE: phage e/nm, bicelle e/nm^2; given: NaN until given;
    // used: the value given or the medium's default.
    double medium_charge = std::numeric_limits<double>::quiet_NaN();
};

// The settings as the user gave them: the built-in defaults, changed by the
// parameter file, the prompts or Python's keywords. A parameter file written
// from them reproduces the run.
struct Settings : KeyedSettings {};

// The settings a run uses, made from the given ones by effective_settings
// (run/settings_rules.h) and read-only afterwards: the keys after the fixes
// and the bicelle refinement, and the quantities without a key. A separate
// type, so that given settings never reach a stage and effective settings
// are never refined again. Tests of a stage may fill one in directly.
struct EffectiveSettings : KeyedSettings {
    double max_obs_dim = 20.0;  // obstacle dimension: 20 bicelle, 30 phage
    double order_parameter = 0.8;
    double ellipticity = 1.0;
    int scale_down_ok = 1;

    // Derived by the bicelle refinement.
    double radius_bic = 0.0;
    double order_rel = 0.0;
    double step_out_length = 0.0;
};

}  // namespace kavo

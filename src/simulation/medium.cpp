#include "simulation/medium.h"

#include <cmath>

#include "core/constants.h"
#include "core/fatal_texts.h"
#include "core/file.h"

namespace kavo {

namespace {

constexpr double mol_DHPC_free = 5.0;  // free short-chain lipid, mM
constexpr double mw_DMPC = 677.94;     // g/mol
constexpr double mw_DHPC = 453.51;     // g/mol
// Both forms of pi stand side by side in the bicelle radius; the printed
// figures depend on the ten-digit one.
constexpr double pi10 = pi_ten_digits;
constexpr double pi_squared = 9.869604403666765;

// Fills rows 0..n of one list: the obstacle surface steps out from the
// molecule's smallest atom distance.
Grid position_list(int n, double min_protein_length, double max_obstruction, double spacing) {
    Grid grid(static_cast<size_t>(n) + 1);
    for (int i = 0; i <= n; ++i) {
        grid[static_cast<size_t>(i)] = {0.0, (min_protein_length + max_obstruction) + i * spacing,
                                        0.0, 0.0};
    }
    return grid;
}

int make_grid(double min_protein_length, double max_protein_length, double max_obstruction,
              int grid_flag, int liquid_flag, double bic_phage, double spacing,
              MediumModel& model) {
    if (grid_flag != 2) return 0;
    const double steps = (max_protein_length - min_protein_length) / spacing;
    // Compared before the conversion, so 999.9 still fits; NaN is refused too.
    if (!(steps < static_cast<double>(max_obstacle_positions))) {
        nerror(fatal_text::too_many_obstacle_positions);
    }
    // A negative span only arises without atoms (maximum 0, minimum 316.2 A).
    const int n = steps > 0.0 ? static_cast<int>(steps) : 0;
    if (liquid_flag == 1) {
        model.model_grid = position_list(n, min_protein_length, max_obstruction, spacing);
        model.max_abstand = model.model_grid[static_cast<size_t>(n)][1];
    }
    if ((liquid_flag == 1 && bic_phage == 1.0) || liquid_flag == 2) {
        model.model_grid_ph = position_list(n, min_protein_length, max_obstruction, spacing);
        model.no_of_grid_ph_pts = n;
        model.max_abstand_ph = model.model_grid_ph[static_cast<size_t>(n)][1];
    }
    return n;
}

}  // namespace

BicelleRefinement refine_bicelle(const Settings& s, double max_obs_dim) {
    if (s.liquid_type == 2 && !(s.concentration > 0.0)) {
        nerror(fatal_text::phage_concentration);
    }
    const double mol_DHPC = s.concentration * 1000.0 / (s.molar_ratio * mw_DMPC + mw_DHPC);
    if (s.liquid_type == 1 && !(mol_DHPC > mol_DHPC_free / 1000.0)) {
        nerror(fatal_text::no_bicelles);
    }
    const double mol_DMPC = s.molar_ratio * mol_DHPC;
    const double molar_ratio_eff = mol_DMPC / (mol_DHPC - mol_DHPC_free / 1000.0);
    const double wv_bic =
        (mol_DMPC * mw_DMPC + (mol_DHPC - mol_DHPC_free / 1000.0) * mw_DHPC) / 1000.0;
    BicelleRefinement r;
    r.radius_bic = (std::sqrt(8.0 / molar_ratio_eff + pi_squared) + pi10) *
                   (max_obs_dim * 0.5 * molar_ratio_eff);
    r.step_out_length = max_obs_dim / wv_bic;
    r.order_rel =
        (r.radius_bic * pi10) / ((r.radius_bic * pi10 + (max_obs_dim + max_obs_dim)) * 4.0);
    r.molar_ratio = molar_ratio_eff;
    return r;
}

int setup_model(const EffectiveSettings& settings, double min_protein_length,
                double max_protein_length, MediumModel& model) {
    // concentration and ellipticity take no part in this layout.
    model.no_of_grid_points =
        make_grid(min_protein_length, max_protein_length, settings.max_obs_dim, settings.grid_type,
                  settings.liquid_type, settings.bic_phage, settings.grid_spacing, model);
    return model.no_of_grid_points;
}

}  // namespace kavo

#include "simulation/scaling.h"

#include <climits>
#include <cmath>

namespace kavo {

namespace {

// Phage density, g/ml, in single precision: the printed figures depend on it.
constexpr float density = 1.46f;

// Truncation toward zero that saturates instead of overflowing (absurd
// concentrations); NaN gives 0.
int truncate_to_int(double v) {
    if (std::isnan(v)) return 0;
    if (v >= static_cast<double>(INT_MAX)) return INT_MAX;
    if (v <= static_cast<double>(INT_MIN)) return INT_MIN;
    return static_cast<int>(v);
}

}  // namespace

void calculate_scaling(const EffectiveSettings& settings, double final_distance, int& no_pt,
                       int& no_pt_ph) {
    if (settings.grid_type != 2) return;
    if (settings.liquid_type == 1) {
        no_pt =
            truncate_to_int((settings.step_out_length - final_distance) / settings.grid_spacing);
    } else if (settings.liquid_type == 2) {
        const double r = settings.max_obs_dim;
        const double end_dist =
            r / std::sqrt(settings.concentration / static_cast<double>(density));
        const long long a = truncate_to_int((end_dist - r) / settings.grid_spacing);
        // The product is an integer; 64 bits keep it exact for dilute media.
        const long long prod = a * (a + 1);
        no_pt_ph = truncate_to_int(static_cast<double>(a) +
                                   (static_cast<double>(prod) / 2.0) * (settings.grid_spacing / r));
    }
}

double phage_cell_radius(const EffectiveSettings& settings) {
    return settings.max_obs_dim / std::sqrt(settings.concentration / static_cast<double>(density));
}

}  // namespace kavo

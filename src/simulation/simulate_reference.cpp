#include "simulation/simulate_reference.h"

#include <cmath>

#include "simulation/simulate_stages.h"

namespace kavo {

namespace {

// Turns the molecule into orientation i; y_temp only when given.
void turn_molecule(const StageInput& in, int i, float* x_temp, float* y_temp) {
    const auto& angle = in.orient->eulerangle[static_cast<size_t>(i)];
    const double theta = angle[1] * 3.141592654 / 180.0;
    const double phi = angle[2] * 3.141592654 / 180.0;
    const double psi = angle[3] * 3.141592654 / 180.0;
    double ax[4], ay[4], az[4];
    rotate_coorsystem(-theta, -psi, -phi, ax, ay, az);
    double Dreh_m[4][4] = {};
    for (int k = 1; k <= 3; ++k) {
        Dreh_m[k][1] = ax[k];
        Dreh_m[k][2] = ay[k];
        Dreh_m[k][3] = az[k];
    }
    for (int m = 1; m <= in.no_atoms; ++m) {
        const double r[4] = {0.0, in.x[m], in.y[m], in.z[m]};
        x_temp[m] = 0.0f;
        for (int k = 1; k <= 3; ++k) x_temp[m] = static_cast<float>(x_temp[m] + Dreh_m[k][1] * r[k]);
        if (y_temp != nullptr) {
            y_temp[m] = 0.0f;
            for (int k = 1; k <= 3; ++k)
                y_temp[m] = static_cast<float>(y_temp[m] + Dreh_m[k][2] * r[k]);
        }
    }
}

} // namespace

void bilayer_stage_reference(const StageInput& in, const std::vector<float>& pot_dist,
                             int t_pts, float* x_temp, PositionSums& sums) {
    for (int i = 1; i <= in.orient->n(); ++i) {
        turn_molecule(in, i, x_temp, nullptr);
        for (int j = 0; j <= t_pts; ++j) {
            bool collides = false;
            for (int m = 1; m <= in.no_atoms; ++m) {
                if (x_temp[m] <= pot_dist[static_cast<size_t>(j)]) {
                    collides = true;
                    break;
                }
            }
            if (!collides) sums.add(*in.orient, i, j);
        }
    }
}

void cylinder_stage_reference(const StageInput& in, const Grid& grid_ph, int no_pt_ph,
                              double radius2, float* x_temp, float* y_temp,
                              PositionSums& sums) {
    for (int i = 1; i <= in.orient->n(); ++i) {
        turn_molecule(in, i, x_temp, y_temp);
        for (int j = 0; j <= no_pt_ph; ++j) {
            const auto& g = grid_ph[static_cast<size_t>(j)];
            bool collides = false;
            for (int m = 1; m <= in.no_atoms; ++m) {
                const double dx = x_temp[m] + g[1];
                const double dy = y_temp[m] + g[2];
                if (std::sqrt(dx * dx + dy * dy) <= radius2) {
                    collides = true;
                    break;
                }
            }
            if (!collides) sums.add(*in.orient, i, j);
        }
    }
}

} // namespace kavo

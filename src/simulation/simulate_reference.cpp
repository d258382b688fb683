/*
 * Decides by direct search at which bilayer or rod positions a molecule fits in a given
 * orientation. free_positions first turns the atoms into the caller's scratch, then goes through
 * the positions and stops at the first atom that collides. The kernels do not change their own
 * members, so threads may share one kernel as long as each brings its own scratch from scratch().
 */
#include "simulation/simulate_reference.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "core/allocate.h"

#include "simulation/simulate_stages.h"

namespace kavo {

namespace {

// Turned coordinates of atoms 1..n (slot 0 unused).
struct TurnedAtoms final : KernelScratch {
    // y_temp stays empty for the bilayer, whose test needs x alone.
    std::vector<float> x_temp, y_temp;
};

// Atoms count from 1, so 5 atoms need 6 slots; a negative count is treated as none.
size_t atom_slots(const StageInput& in) {
    return static_cast<size_t>(std::max(in.no_atoms, 0)) + 1;
}

// Turns the molecule into orientation i; y_temp only when given.
void turn_molecule(const StageInput& in, int i, float* x_temp, float* y_temp) {
    const auto& angle = in.orient->eulerangle[static_cast<size_t>(i)];
    const double theta = angle[1] * pi_simulation / 180.0;
    const double phi = angle[2] * pi_simulation / 180.0;
    const double psi = angle[3] * pi_simulation / 180.0;
    double ax[4], ay[4], az[4];
    // The order differs from the table's: psi goes in before phi, and all three angles are
    // negated.
    rotate_coorsystem(-theta, -psi, -phi, ax, ay, az);
    double Dreh_m[4][4] = {};
    for (int k = 1; k <= 3; ++k) {
        // Each axis fills a column, so the sums below are the dot products of an atom with ax and
        // ay.
        Dreh_m[k][1] = ax[k];
        Dreh_m[k][2] = ay[k];
        Dreh_m[k][3] = az[k];
    }
    for (int m = 1; m <= in.no_atoms; ++m) {
        const double r[4] = {0.0, in.x[m], in.y[m], in.z[m]};
        x_temp[m] = 0.0f;
        // The sum is rounded to float after each of its three terms. Summing in double and
        // rounding once could change the last digit and so flip a comparison at the edge of an
        // obstacle.
        for (int k = 1; k <= 3; ++k)
            x_temp[m] = static_cast<float>(x_temp[m] + Dreh_m[k][1] * r[k]);
        if (y_temp != nullptr) {
            y_temp[m] = 0.0f;
            for (int k = 1; k <= 3; ++k)
                y_temp[m] = static_cast<float>(y_temp[m] + Dreh_m[k][2] * r[k]);
        }
    }
}

class ReferenceBilayer final : public StageKernel {
public:
    // The input struct is copied, but its pointers and pot_dist still refer to the caller's data,
    // which must outlive the kernel.
    ReferenceBilayer(const StageInput& in, const std::vector<float>& pot_dist, int t_pts)
        : in_(in), pot_dist_(pot_dist), t_pts_(t_pts) {}

    int last() const override { return t_pts_; }

    std::unique_ptr<KernelScratch> scratch() const override {
        auto s = std::make_unique<TurnedAtoms>();
        s->x_temp = allocate_or_fail<float>(atom_slots(in_), "allocation failure for x_temp");
        return s;
    }

    void free_positions(int i, KernelScratch& ks, std::vector<char>& free) const override {
        // Valid only for scratch made by a kernel of this file; the cast does not check it.
        auto& s = static_cast<TurnedAtoms&>(ks);
        // Sized anew on each call, since the buffer is reused; t_pts = -1 gives an empty one.
        free.assign(static_cast<size_t>(std::max(t_pts_ + 1, 0)), 0);
        turn_molecule(in_, i, s.x_temp.data(), nullptr);
        for (int j = 0; j <= t_pts_; ++j) {
            bool collides = false;
            for (int m = 1; m <= in_.no_atoms; ++m) {
                // Touching counts as a collision: at a threshold of -3 an atom at x = -3 blocks
                // the position, one at -2.9 does not.
                if (s.x_temp[static_cast<size_t>(m)] <= pot_dist_[static_cast<size_t>(j)]) {
                    collides = true;
                    break;
                }
            }
            // Without atoms nothing collides and every position is free.
            free[static_cast<size_t>(j)] = !collides;
        }
    }

private:
    StageInput in_;
    const std::vector<float>& pot_dist_;
    int t_pts_;
};

class ReferenceCylinder final : public StageKernel {
public:
    ReferenceCylinder(const StageInput& in, const Grid& grid_ph, int no_pt_ph, double radius2)
        : in_(in), grid_ph_(grid_ph), no_pt_ph_(no_pt_ph), radius2_(radius2) {}

    int last() const override { return no_pt_ph_; }

    std::unique_ptr<KernelScratch> scratch() const override {
        auto s = std::make_unique<TurnedAtoms>();
        // Both coordinates are needed here, as the distance to the axis is taken in the x-y plane.
        s->x_temp = allocate_or_fail<float>(atom_slots(in_), "allocation failure for x_temp");
        s->y_temp = allocate_or_fail<float>(atom_slots(in_), "allocation failure for y_temp");
        return s;
    }

    void free_positions(int i, KernelScratch& ks, std::vector<char>& free) const override {
        auto& s = static_cast<TurnedAtoms&>(ks);
        free.assign(static_cast<size_t>(std::max(no_pt_ph_ + 1, 0)), 0);
        turn_molecule(in_, i, s.x_temp.data(), s.y_temp.data());
        for (int j = 0; j <= no_pt_ph_; ++j) {
            const auto& g = grid_ph_[static_cast<size_t>(j)];
            bool collides = false;
            for (int m = 1; m <= in_.no_atoms; ++m) {
                // Shifts the atom instead of the rod, so that the axis lies at the origin.
                const double dx = s.x_temp[static_cast<size_t>(m)] + g[1];
                const double dy = s.y_temp[static_cast<size_t>(m)] + g[2];
                // radius2 is compared with the root, so it is a length: offsets of 3 and 4 give 5,
                // which collides for a radius2 of 5 but not of 4.9.
                if (std::sqrt(dx * dx + dy * dy) <= radius2_) {
                    collides = true;
                    break;
                }
            }
            free[static_cast<size_t>(j)] = !collides;
        }
    }

private:
    StageInput in_;
    const Grid& grid_ph_;
    int no_pt_ph_;
    double radius2_;
};

}  // namespace

std::unique_ptr<StageKernel> bilayer_kernel_reference(const StageInput& in,
                                                      const std::vector<float>& pot_dist,
                                                      int t_pts) {
    // The caller must keep pot_dist alive, with at least t_pts + 1 entries, while it uses the
    // kernel.
    return std::make_unique<ReferenceBilayer>(in, pot_dist, t_pts);
}

std::unique_ptr<StageKernel> cylinder_kernel_reference(const StageInput& in, const Grid& grid_ph,
                                                       int no_pt_ph, double radius2) {
    return std::make_unique<ReferenceCylinder>(in, grid_ph, no_pt_ph, radius2);
}

}  // namespace kavo

/*
 * Spreads orientations over the sphere as rows of angles in degrees, then turns each row into five
 * order-matrix elements and averages them. Sampling must come first, because the later steps take
 * their row count from the angle table. The elements read only the third components of the rotated
 * axes, which form the bottom row of the rotation matrix. Psi does not occur in that row, so rows
 * differing only in psi get equal elements.
 */
#include "simulation/orientations.h"

#include <algorithm>
#include <cmath>

#include "core/error.h"
#include "core/fatal_texts.h"
#include "core/file.h"

namespace kavo {

namespace {

struct Band {
    double theta;
    int phi_steps;
};

// Theta is the middle of the band, so no row sits on a pole. Phi steps shrink with sin(theta) to
// keep the density even: 18 bands and digit_phi 36 give band 0 theta 5, t = 3.14 and 3 steps.
Band band(int i, double inc_theta, int digit_phi) {
    const double theta = i * inc_theta + inc_theta / 2.0;
    const double t = digit_phi * std::sin(theta * pi_simulation / 180.0);
    return {theta, phi_step_count(t)};
}

// Rows of the whole set, stopping once the limit is reached.
long long requested_orientations(int digit_theta, int digit_phi, int digit_psi) {
    if (digit_theta <= 0 || digit_phi <= 0 || digit_psi <= 0) return 0;
    // Every band between 31 and 149 degrees holds at least one phi step, and
    // above a million bands these alone exceed the limit.
    if (digit_theta > 1000000) return max_orientations;
    const double inc_theta = 180.0 / digit_theta;
    long long k = 0;
    // Counting uses the same band function as the filling loop, so both arrive at the same number
    // of rows.
    for (int i = 0; i < digit_theta && k < max_orientations; ++i) {
        const int steps = band(i, inc_theta, digit_phi).phi_steps;
        if (steps > 0) k += static_cast<long long>(steps) * digit_psi;
    }
    return k;
}

}  // namespace

// An exact half rounds down: 2.5 gives 2, 2.6 gives 3.
int phi_step_count(double t) {
    return static_cast<int>(std::fmod(t, 1.0) > 0.5 ? std::ceil(t) : std::floor(t));
}

int grid_orientation_sampling(int digit_theta, int digit_phi, int digit_psi, Orientations& o) {
    // The table is sized to the set, so the set is counted before it is filled.
    const long long count = requested_orientations(digit_theta, digit_phi, digit_psi);
    // A count equal to the limit is refused too, which is how the early return for very many bands
    // ends here.
    if (count >= max_orientations) nerror(fatal_text::too_many_orientations);
    o.eulerangle.assign(static_cast<size_t>(count) + 1, std::array<double, 4>{});
    // Leaves before the divisions below, since a digit may be zero here; the table then holds row
    // 0 alone.
    if (count == 0) return 0;

    const double inc_theta = 180.0 / digit_theta;
    const double inc_psi = 360.0 / digit_psi;
    int k = 0;
    for (int i = 0; i < digit_theta; ++i) {
        const Band b = band(i, inc_theta, digit_phi);
        // The step is stretched to close the circle: 3 steps lie 120 degrees apart. A band without
        // steps gives infinity, which the empty loop never uses.
        const double inc_phi_opt = 360.0 / b.phi_steps;
        for (int j = 0; j < b.phi_steps; ++j) {
            for (int m = 0; m < digit_psi; ++m) {
                ++k;
                o.eulerangle[static_cast<size_t>(k)] = {0.0, b.theta, j * inc_phi_opt, m * inc_psi};
            }
        }
    }
    return k;
}

namespace {

// The rotation matrix of the three angles, rows and columns 1..3.
struct Rotation {
    double m[4][4];
};

// Angles are in radians. The matrix turns by phi about z, then theta about y, then psi about z.
Rotation rotation(double theta, double phi, double psi) {
    const double ct = std::cos(theta), st = std::sin(theta);
    const double cp = std::cos(phi), sp = std::sin(phi);
    const double cs = std::cos(psi), ss = std::sin(psi);
    return {{
        {0.0, 0.0, 0.0, 0.0},
        {0.0, cp * ct * cs - sp * ss, sp * ct * cs + cp * ss, -st * cs},
        {0.0, -cp * ct * ss - sp * cs, -sp * ct * ss + cp * cs, st * ss},
        {0.0, cp * st, sp * st, ct},
    }};
}

// The two vectors must not overlap, because every output component reads the whole input.
void apply(const Rotation& r, const double input_vector[4], double rotated_vector[4]) {
    for (int i = 1; i <= 3; ++i) {
        double sum = 0.0;
        for (int j = 1; j <= 3; ++j) sum += r.m[i][j] * input_vector[j];
        rotated_vector[i] = sum;
    }
}

}  // namespace

void rotate_vector(double theta, double phi, double psi, const double input_vector[4],
                   double rotated_vector[4]) {
    apply(rotation(theta, phi, psi), input_vector, rotated_vector);
}

// Rotating the unit vectors yields the matrix columns, so each axis ends with one entry of the
// bottom row.
void rotate_coorsystem(double theta, double phi, double psi, double x_axis_tensor[4],
                       double y_axis_tensor[4], double z_axis_tensor[4]) {
    const double ex[4] = {0.0, 1.0, 0.0, 0.0};
    const double ey[4] = {0.0, 0.0, 1.0, 0.0};
    const double ez[4] = {0.0, 0.0, 0.0, 1.0};
    // One matrix for the three axes: the sines and cosines once, not thrice.
    const Rotation r = rotation(theta, phi, psi);
    apply(r, ex, x_axis_tensor);
    apply(r, ey, y_axis_tensor);
    apply(r, ez, z_axis_tensor);
}

// Runs from 1 for an axis along z to -0.5 for one perpendicular to it.
double Szz(const double tensor_zaxis[4]) {
    return (tensor_zaxis[3] * 3.0 * tensor_zaxis[3] - 1.0) * 0.5;
}
double Sxx(const double tensor_xaxis[4]) {
    return (tensor_xaxis[3] * 3.0 * tensor_xaxis[3] - 1.0) * 0.5;
}
double Syy(const double tensor_yaxis[4]) {
    return (tensor_yaxis[3] * 3.0 * tensor_yaxis[3] - 1.0) * 0.5;
}
double Sxy(const double tensor_xaxis[4], const double tensor_yaxis[4]) {
    return tensor_xaxis[3] * 1.5 * tensor_yaxis[3];
}
double Sxz(const double tensor_xaxis[4], const double tensor_zaxis[4]) {
    return tensor_xaxis[3] * 1.5 * tensor_zaxis[3];
}
double Syz(const double tensor_yaxis[4], const double tensor_zaxis[4]) {
    return tensor_yaxis[3] * 1.5 * tensor_zaxis[3];
}

// The three third components form a unit row, so their squares add to 1 and the trace is zero up
// to rounding.
void check_traceless(int i, double test1, double test2, double szz_i) {
    const double test = (test1 + test2) + szz_i;
    // Only a positive excess is tested.
    if (test > 1e-15) {
        fatal_exit("Saupe matrix not traceless ...\n" +
                       format("%d: sum = %e   %e   %e   %e\n", i, test, test1, test2, szz_i),
                   Stream::out);
    }
}

void setup_lists(Orientations& o, ThreadPool* pool) {
    const int no_pt = o.n();
    const size_t size = static_cast<size_t>(no_pt) + 1;
    // Row 0 is zero; the loop sets every other row.
    for (OrientationList* list :
         {&o.szz_orient, &o.sxx_yy_orient, &o.sxy_orient, &o.sxz_orient, &o.syz_orient}) {
        list->clear();
        list->resize(size);
        (*list)[0] = 0.0;
    }
    // Each orientation writes only its own row; the trace test of the lowest
    // failing orientation ends the run, as in a loop in order.
    parallel_for(pool, static_cast<size_t>(std::max(no_pt, 0)), 256, [&](size_t r, int) {
        // The pool counts from 0, the rows from 1.
        const int i = static_cast<int>(r) + 1;
        const auto& row = o.eulerangle[r + 1];
        const double theta = row[1] * pi_simulation / 180.0;
        const double phi = row[2] * pi_simulation / 180.0;
        const double psi = row[3] * pi_simulation / 180.0;
        double tx[4], ty[4], tz[4];
        rotate_coorsystem(theta, phi, psi, tx, ty, tz);
        const size_t k = r + 1;
        o.szz_orient[k] = Szz(tz);
        const double test1 = Sxx(tx);
        const double test2 = Syy(ty);
        // The difference suffices, as Sxx + Syy = -Szz. Theta 90 and phi 0 give Szz -0.5, Sxx 1
        // and Syy -0.5, so 1.5 is stored.
        o.sxx_yy_orient[k] = test1 - test2;
        o.sxy_orient[k] = Sxy(tx, ty);
        o.sxz_orient[k] = Sxz(tx, tz);
        o.syz_orient[k] = Syz(ty, tz);
        check_traceless(i, test1, test2, o.szz_orient[k]);
    });
}

// Every row weighs the same, so an even sampling brings all five means close to zero. An empty
// table gives 0/0, hence NaN.
void check_Saupe_uniformity(const Orientations& o, Saupe& saupe) {
    const int no_pt = o.n();
    Saupe sum{};
    for (int i = 1; i <= no_pt; ++i) {
        const size_t k = static_cast<size_t>(i);
        sum[0] += o.szz_orient[k];
        sum[1] += o.sxx_yy_orient[k];
        sum[2] += o.sxy_orient[k];
        sum[3] += o.sxz_orient[k];
        sum[4] += o.syz_orient[k];
    }
    for (int e = 0; e < 5; ++e) saupe[static_cast<size_t>(e)] = sum[static_cast<size_t>(e)] / no_pt;
}

}  // namespace kavo

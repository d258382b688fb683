// Electrostatics of a charged medium: the protein's charges at a pH, the
// screening of the salt, and the potential of the obstacle (charged rod or
// charged plane) in units of kT per elementary charge.
#pragma once

#include <algorithm>
#include <vector>

#include "core/constants.h"
#include "core/records.h"
#include "core/settings.h"

namespace kavo {

// SI values of 2019 (exact by definition).
inline constexpr double elementary_charge = 1.602176634e-19;     // C
inline constexpr double boltzmann = 1.380649e-23;                // J/K
inline constexpr double avogadro = 6.02214076e23;                // 1/mol
inline constexpr double vacuum_permittivity = 8.8541878128e-12;  // F/m (CODATA 2018)
inline constexpr double pi_electro = pi_double;

// Relative permittivity of water at `kelvin` (valid 273.15-373.15 K).
double water_permittivity(double kelvin);
// Bjerrum length in Angstrom: the distance at which two elementary charges
// in water interact with kT.
double bjerrum_length(double kelvin);
// Debye screening length in Angstrom for a 1:1 salt of `ionic_strength` mol/L.
double debye_length(double ionic_strength, double kelvin);

// One elementary charge per Bjerrum length (counter-ion condensation on a
// thin line), e/nm, negative: the curve's reference point.
double condensed_rod_charge(double kelvin);

// MEDIUM_CHARGE as the run uses it: the value given, else the default of the
// medium (phage: calibrated_phage_charge; bicelles: 0, neutral).
double medium_charge(const EffectiveSettings& settings);

// One titrating charge, in elementary charges, at an atom position.
struct PointCharge {
    double x, y, z, q;
};

struct ProteinCharges {
    std::vector<PointCharge> charges;  // only atoms that carry a charge
    double net = 0.0;                  // sum of q
    int groups = 0;                    // titrating groups found
};

// Henderson-Hasselbalch charges at `ph` on the titrating atoms of all atoms
// 1..n as read; see the .cpp for the groups and their model pKa values.
// With `kept` (per atom 1..n), only the atoms it marks carry charges; the
// chains and their termini are still those of all the atoms.
ProteinCharges protein_charges(const Atoms& atoms, double ph,
                               const std::vector<char>* kept = nullptr);

// Potential of the obstacle, e*psi/kT per unit charge, as a function of the
// distance of a charge from the obstacle's surface (rod: from the rod
// surface, so the axis distance minus the radius). Distances below zero are
// taken as zero: a charge that lies inside the obstacle (possible for an
// atom outside the steric model) feels the surface value.
struct Potential {
    enum class Shape { plane, rod };
    Shape shape = Shape::plane;
    double charge = 0.0;     // rod: e/nm of length; plane: e/nm^2
    double radius = 0.0;     // rod radius, Angstrom
    double kappa = 0.0;      // 1 / Debye length, 1/Angstrom
    double lb = 0.0;         // Bjerrum length, Angstrom
    double k1_scaled = 1.0;  // rod: exp(ka) K1(ka)
    double at(double surface_distance) const;
    // Plane: g = tanh(psi0 / 4) of |charge|, so that psi = 4 artanh(g exp(-k x)).
    double plane_gamma() const;
};

Potential rod_potential(double charge_per_nm, double radius, const EffectiveSettings& settings);
Potential plane_potential(double charge_per_nm2, const EffectiveSettings& settings);

// Far fields: the potential of all charges together at a far position as a
// short sum over terms, each the product of a coefficient of the position
// and a moment of the charges (once per orientation), from expansions that
// are exact as series. A series is cut where a rigorous bound on the rest,
// for every arrangement of the charges within `reach` of the molecule's
// centre, stays below `tolerance` x (sum of |q|) x |contact value|; terms()
// is 0 where that takes more than most_terms terms or where a charge could
// touch the obstacle (then the table serves).
inline constexpr double far_field_tolerance = 1e-12;

// Rod, by Neumann's addition theorem (Graf's for the angle): for rho < R,
//   K0(k |R e + rho|) = sum_m eps_m (-1)^m K_m(kR) I_m(k rho) cos(m theta),
// eps_0 = 1, eps_m = 2, theta the charge's angle from the direction away from
// the axis. With K_m(x) I_m(y) <= (y/x)^m / (2m) for y < x (Lebedev's integral
// I_m(y) K_m(x) = 1/2 int_{ln(x/y)}^inf J0(...) e^(-mt) dt, |J0| <= 1), the rest after
// m = M is below sum_{m>M} t^m / m <= t^(M+1) / ((M+1)(1-t)), t = reach / R,
// per unit charge in units of the contact value / K0(ka).
class RodFarField {
public:
    static constexpr int most_terms = 48;
    // k x reach up to which the moments' recurrence is used (about 1 mol/L
    // for charges 25 A from the centre).
    static constexpr double most_argument = 8.0;
    RodFarField() = default;
    RodFarField(const Potential& rod, double reach, double tolerance = far_field_tolerance);
    // Terms needed with the rod axis at distance r from the centre (0: none).
    int terms(double r) const;
    // Coefficients 0..n-1 with the axis at distance r.
    void coefficients(double r, int n, double* t) const;
    // Moments 0..n-1 of n_charges charges q at turned (x, y) (axis along z,
    // at (-r, 0)).
    void moments(const double* x, const double* y, const double* q, size_t n_charges, int n,
                 double* a) const;
    // The moments as complex numbers Z (moments = Re Z): charges turned
    // further about the axis, x' = c x + s y, y' = c y - s x, have the moments
    // Re((c - i s)^m Z_m) (turned_moments).
    void complex_moments(const double* x, const double* y, const double* q, size_t n_charges, int n,
                         double* re, double* im) const;
    static void turned_moments(const double* re, const double* im, int n, double c, double s,
                               double* a);

private:
    double kappa_ = 0.0, radius_ = 0.0, reach_ = 0.0, scale_ = 0.0, limit_ = 0.0;
};

// Plane, by artanh(z) = sum over odd n of z^n / n with z = g e^(-k x_k) e^(-k h)
// factorised; the rest after n = N is below z^(N+2) / ((N+2)(1-z^2)), z at its
// largest g e^(-k (h - reach)), per unit charge in units of the contact value /
// artanh(g).
class PlaneFarField {
public:
    static constexpr int most_terms = 64;
    PlaneFarField() = default;
    PlaneFarField(const Potential& plane, double reach, double tolerance = far_field_tolerance);
    // Terms needed with the plane at distance h from the centre (0: none).
    int terms(double h) const;
    void coefficients(double h, int n, double* c) const;
    // Moments 0..n-1 of charges q at turned x (the plane at x = -h).
    void moments(const double* x, const double* q, size_t n_charges, int n, double* m) const;

private:
    double kappa_ = 0.0, reach_ = 0.0, gamma_ = 0.0, sign_ = 0.0, limit_ = 0.0;
};

// The potential tabulated at surface distances k * step (about 0.01 A), linearly
// interpolated; zero from the table's end on. The table ends where the potential
// of every charge together falls below 1e-9 kT, or at max_distance.
class PotentialTable {
public:
    PotentialTable() = default;
    PotentialTable(const Potential& p, double total_abs_charge, double max_distance,
                   double step = 0.01);
    double at(double surface_distance) const {
        const double d = surface_distance > 0.0 ? surface_distance : 0.0;
        const double t = std::min(d * inv_step_, last_);
        const int k = static_cast<int>(t);
        const double f = t - k;
        const double* u = u_.data() + k;
        return u[0] + f * (u[1] - u[0]);
    }
    // Raw view for tight loops: values at k * step, zero from k = last on.
    const double* values() const { return u_.data(); }
    double inv_step() const { return inv_step_; }
    double last() const { return last_; }
    double step() const { return step_; }
    double extent() const { return last_ * step_; }

private:
    std::vector<double> u_{0.0, 0.0};
    double step_ = 1.0, inv_step_ = 1.0, last_ = 0.0;
};

}  // namespace kavo

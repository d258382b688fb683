// The medium's electrostatics: water, salt, and the potential of the charged
// rod or plane.
#include <cmath>

#include "core/portable_exp.h"
#include "simulation/electrostatics.h"
#include "simulation/scaled_bessel.h"

namespace kavo {

double water_permittivity(double kelvin) {
    // Empirical fit to measured static permittivity of water, 0-100 degC
    // (Malmberg and Maryott 1956): 78.4 at 298 K.
    const double t = kelvin - 273.15;
    return 87.740 - 0.40008 * t + 9.398e-4 * t * t - 1.410e-6 * t * t * t;
}

double bjerrum_length(double kelvin) {
    const double e2 = elementary_charge * elementary_charge;
    const double metres = e2 / (4.0 * pi_electro * vacuum_permittivity *
                                water_permittivity(kelvin) * boltzmann * kelvin);
    return metres * 1e10;
}

double debye_length(double ionic_strength, double kelvin) {
    // Ions per cubic metre of a 1:1 salt: both kinds together give 2 n.
    const double n = ionic_strength * 1000.0 * avogadro;
    const double metres = std::sqrt(vacuum_permittivity * water_permittivity(kelvin) * boltzmann *
                                    kelvin / (2.0 * n * elementary_charge * elementary_charge));
    return metres * 1e10;
}

double condensed_rod_charge(double kelvin) { return -10.0 / bjerrum_length(kelvin); }

double medium_charge(const EffectiveSettings& s) {
    if (!std::isnan(s.medium_charge)) return s.medium_charge;
    return s.liquid_type == 2 ? calibrated_phage_charge : 0.0;
}

// Beyond x = 500 the asymptotic series, whose fifth term is below 1e-12 there.
double scaled_bessel_k(double nu, double x) {
    if (x <= 500.0) return std::cyl_bessel_k(nu, x) * portable_exp(x);
    const double mu = 4.0 * nu * nu;
    double term = 1.0, sum = 1.0;
    for (int k = 1; k <= 4; ++k) {
        term *= (mu - (2.0 * k - 1.0) * (2.0 * k - 1.0)) / (k * 8.0 * x);
        sum += term;
    }
    return std::sqrt(pi_electro / (2.0 * x)) * sum;
}

double Potential::at(double d) const {
    const double dist = d > 0.0 ? d : 0.0;
    if (charge == 0.0) return 0.0;
    if (shape == Shape::rod) {
        // Linearised Poisson-Boltzmann (Debye-Hueckel) outside a uniformly
        // charged cylinder of radius a: psi(r) = 2 lambda lB K0(kr) /
        // (ka K1(ka)) in kT/e. Linear theory is valid here because the
        // charge is the effective one left after counter-ion condensation,
        // and a rod's field has no closed non-linear solution.
        const double lambda = charge / 10.0;  // e per Angstrom
        const double ka = kappa * radius, kr = kappa * (radius + dist);
        return 2.0 * lambda * lb * scaled_bessel_k(0.0, kr) / (ka * k1_scaled) *
               portable_exp(-(kr - ka));
    }
    // Non-linear Poisson-Boltzmann for a charged plane in 1:1 salt, solved in
    // closed form (Gouy-Chapman): psi = 4 artanh(g exp(-k x)), g = tanh(psi0 / 4),
    // with the surface value from the Grahame equation sinh(psi0 / 2) =
    // 2 pi lB sigma / k. Charged bilayers reach several kT at the surface,
    // where the linear theory would overestimate the potential. The form is
    // odd in sigma; the sign is applied last so that reversed charges give
    // exactly reversed potentials.
    const double u = 4.0 * std::atanh(plane_gamma() * portable_exp(-kappa * dist));
    return charge < 0.0 ? -u : u;
}

double Potential::plane_gamma() const {
    const double sigma = std::fabs(charge) / 100.0;  // e per Angstrom^2
    const double psi0 = 2.0 * std::asinh(2.0 * pi_electro * lb * sigma / kappa);
    return std::tanh(psi0 / 4.0);
}

Potential rod_potential(double charge_per_nm, double radius, const EffectiveSettings& s) {
    Potential p;
    p.shape = Potential::Shape::rod;
    p.charge = charge_per_nm;
    p.radius = radius;
    p.kappa = 1.0 / debye_length(s.ionic_strength, s.temperature);
    p.lb = bjerrum_length(s.temperature);
    p.k1_scaled = scaled_bessel_k(1.0, p.kappa * radius);
    return p;
}

Potential plane_potential(double charge_per_nm2, const EffectiveSettings& s) {
    Potential p;
    p.shape = Potential::Shape::plane;
    p.charge = charge_per_nm2;
    p.kappa = 1.0 / debye_length(s.ionic_strength, s.temperature);
    p.lb = bjerrum_length(s.temperature);
    return p;
}

}  // namespace kavo

// The potential's table, as the lookups read it.
#include <algorithm>
#include <cmath>

#include "simulation/electrostatics.h"
#include "simulation/scaled_bessel.h"

namespace kavo {

namespace {

// The rod potential at d = k step for k = 0, 1, 2, ... in turn: exact
// (Potential::at) at anchors, between them the anchor's value times the
// Taylor series of K0(x) / K0(x0) about its x0 = k (a + d), whose derivatives
// follow from x y'' + y' - x y = 0:
//   x y^(n+2) = x y^(n) + n y^(n-1) - (n+1) y^(n+1).
// Anchors lie at most 0.1 min(1, x0) apart in x, where the terms after the
// 18th are below 1e-17 of the value. Three Bessel functions per anchor in
// place of one per entry.
class RodSteps {
public:
    RodSteps(const Potential& p, double step) : p_(p), step_(step), dx_(p.kappa * step) {}
    double at(int k) {
        if (k >= next_) anchor(k);
        const double delta = (k - anchor_) * dx_;
        double sum = c_[terms - 1];
        for (int n = terms - 2; n >= 0; --n) sum = sum * delta + c_[n];
        return value_ * sum;
    }

private:
    static constexpr int terms = 18;
    void anchor(int k) {
        anchor_ = k;
        const double d = k * step_;
        value_ = p_.at(d);
        const double x0 = p_.kappa * (p_.radius + d);
        double r[terms];  // K0^(n)(x0) / K0(x0)
        r[0] = 1.0;
        r[1] = -scaled_bessel_k(1.0, x0) / scaled_bessel_k(0.0, x0);
        for (int n = 0; n + 2 < terms; ++n)
            r[n + 2] = (x0 * r[n] + (n > 0 ? n * r[n - 1] : 0.0) - (n + 1) * r[n + 1]) / x0;
        double fact = 1.0;
        for (int n = 0; n < terms; ++n) {
            if (n > 0) fact *= n;
            c_[n] = r[n] / fact;
        }
        const double span = 0.1 * std::min(1.0, x0) / dx_;
        next_ = k + (span >= 1.0 ? static_cast<int>(std::min(span, 1e6)) : 1);
    }
    const Potential& p_;
    double step_, dx_;
    int anchor_ = 0, next_ = 0;
    double value_ = 0.0;
    double c_[terms] = {};
};

}  // namespace

PotentialTable::PotentialTable(const Potential& p, double total_abs_charge, double max_distance,
                               double step) {
    // About 0.01 Angstrom: linear interpolation then errs by less than 1e-6
    // of the contact value for Debye lengths above 3 Angstrom (I below 1 mol/L).
    step_ = step;
    inv_step_ = 1.0 / step_;
    constexpr int max_entries = 4000000;
    const double span = std::min(std::max(max_distance, 0.0), max_entries * step_);
    const int n = static_cast<int>(std::ceil(span * inv_step_)) + 1;
    u_.clear();
    const bool rod = p.shape == Potential::Shape::rod && p.charge != 0.0 &&
                     std::isfinite(p.kappa) && p.kappa > 0.0 && p.radius > 0.0;
    RodSteps steps(p, step_);
    for (int k = 0; k <= n; ++k) {
        const double v = rod ? steps.at(k) : p.at(k * step_);
        u_.push_back(v);
        if (std::fabs(v) * total_abs_charge < 1e-9) break;
    }
    // From the last entry on the table is zero (the entry cut is below 1e-9
    // kT for all charges together), so a distance clamped to the end reads
    // zero; one more entry keeps the interpolation inside the vector.
    u_.back() = 0.0;
    last_ = static_cast<double>(u_.size() - 1);
    u_.push_back(0.0);
}

}  // namespace kavo

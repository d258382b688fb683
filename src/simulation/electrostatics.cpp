#include "simulation/electrostatics.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string_view>

#include "input/name_tables.h"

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

double medium_charge(const Settings& s) {
    if (!std::isnan(s.medium_charge)) return s.medium_charge;
    return s.liquid_type == 2 ? calibrated_phage_charge : 0.0;
}

// ---------------------------------------------------------------- charges

namespace {

// A titrating group: residue names it belongs to, the atoms that share its
// charge, its model pKa, and whether it is an acid (charge -f) or a base (+f).
struct Group {
    std::vector<std::string_view> residues;
    std::vector<std::string_view> atoms;
    double pka;
    bool acid;
    bool disulfide = false;  // the group is lost when its atom bonds to another SG
};

// Model pKa values of free groups in water (the table).
const Group side_chains[] = {
    {{"ASP", "ASPP"}, {"OD1", "OD2"}, 3.80, true},
    {{"GLU", "GLUP"}, {"OE1", "OE2"}, 4.50, true},
    {{"HIS", "HSD", "HSE", "HSP", "HID", "HIP", "HISD", "HISE", "HISH"},
     {"ND1", "NE2"},
     6.50,
     false},
    {{"CYS"}, {"SG"}, 9.00, true, true},
    {{"TYR"}, {"OH"}, 10.00, true},
    {{"LYS"}, {"NZ"}, 10.50, false},
    {{"ARG"}, {"NE", "NH1", "NH2"}, 12.50, false},
};
const Group c_terminus{{}, {"O", "OXT", "OT1", "OT2"}, 3.20, true};
const Group n_terminus{{}, {"N"}, 8.00, false};

double group_charge(const Group& g, double ph) {
    return g.acid ? -1.0 / (1.0 + std::pow(10.0, g.pka - ph))
                  : 1.0 / (1.0 + std::pow(10.0, ph - g.pka));
}

bool atom_in(const Group& g, int atom_type) {
    for (auto name : g.atoms)
        if (find_atom_type_index(name) == atom_type) return true;
    return false;
}

bool residue_in(const Group& g, int aa) {
    for (auto name : g.residues)
        if (find_aa_index(name) == aa) return true;
    return false;
}

bool finite_atom(const Atoms& a, int i) {
    return std::isfinite(a.x[i]) && std::isfinite(a.y[i]) && std::isfinite(a.z[i]);
}

// Atoms first..last (one residue) that belong to g; the group's charge is
// shared equally among those present, so a group missing one of its atoms
// keeps its whole charge, and a group with none carries nothing.
void place(const Atoms& a, int first, int last, const Group& g, double ph,
           const std::vector<char>& skip, ProteinCharges& out) {
    std::vector<int> members;
    for (int i = first; i <= last; ++i)
        if (!skip[static_cast<size_t>(i)] && atom_in(g, a.atom[i]) && finite_atom(a, i))
            members.push_back(i);
    if (members.empty()) return;
    const double q = group_charge(g, ph);
    const double share = q / static_cast<double>(members.size());
    for (int i : members) out.charges.push_back({a.x[i], a.y[i], a.z[i], share});
    out.net += q;
    ++out.groups;
}

}  // namespace

ProteinCharges protein_charges(const Atoms& a, double ph) {
    ProteinCharges out;
    const int n = a.n();
    // Cysteines whose SG lies within bonding distance of another SG form a
    // disulfide and do not titrate.
    const int cys = find_aa_index("CYS");
    const int sg = find_atom_type_index("SG");
    std::vector<char> bonded(static_cast<size_t>(n) + 1, 0);
    for (int i = 1; i <= n; ++i) {
        if (a.aa[i] != cys || a.atom[i] != sg) continue;
        for (int k = i + 1; k <= n; ++k) {
            if (a.aa[k] != cys || a.atom[k] != sg) continue;
            const double dx = a.x[i] - a.x[k], dy = a.y[i] - a.y[k], dz = a.z[i] - a.z[k];
            if (dx * dx + dy * dy + dz * dz <= 2.5 * 2.5)
                bonded[static_cast<size_t>(i)] = bonded[static_cast<size_t>(k)] = 1;
        }
    }
    const std::vector<char> none(static_cast<size_t>(n) + 1, 0);

    // Residues are runs of atoms with one residue number, name and chain; a
    // chain (for the termini) ends where the chain identifier changes or the
    // residue number goes down (files without chain identifiers that hold
    // several chains or conformers).
    int chain_start = 1;
    for (int i = 1; i <= n;) {
        int j = i;
        while (j < n && a.res_nr[j + 1] == a.res_nr[i] && a.aa[j + 1] == a.aa[i] &&
               a.chain[j + 1] == a.chain[i])
            ++j;
        const bool chain_first = i == chain_start;
        const bool chain_last =
            j == n || a.chain[j + 1] != a.chain[j] || a.res_nr[j + 1] < a.res_nr[j];
        for (const Group& g : side_chains)
            if (residue_in(g, a.aa[i])) place(a, i, j, g, ph, g.disulfide ? bonded : none, out);
        if (chain_first) place(a, i, j, n_terminus, ph, none, out);
        if (chain_last) {
            place(a, i, j, c_terminus, ph, none, out);
            chain_start = j + 1;
        }
        i = j + 1;
    }
    return out;
}

// ---------------------------------------------------------------- potentials

namespace {

// exp(x) K_nu(x): the ratio of two such values stays finite where K itself
// underflows (very high salt). Beyond x = 500 the asymptotic series, whose
// fifth term is below 1e-12 there.
double scaled_bessel_k(double nu, double x) {
    if (x <= 500.0) return std::cyl_bessel_k(nu, x) * std::exp(x);
    const double mu = 4.0 * nu * nu;
    double term = 1.0, sum = 1.0;
    for (int k = 1; k <= 4; ++k) {
        term *= (mu - (2.0 * k - 1.0) * (2.0 * k - 1.0)) / (k * 8.0 * x);
        sum += term;
    }
    return std::sqrt(pi_electro / (2.0 * x)) * sum;
}

}  // namespace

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
               std::exp(-(kr - ka));
    }
    // Non-linear Poisson-Boltzmann for a charged plane in 1:1 salt, solved in
    // closed form (Gouy-Chapman): psi = 4 artanh(g exp(-k x)), g = tanh(psi0 / 4),
    // with the surface value from the Grahame equation sinh(psi0 / 2) =
    // 2 pi lB sigma / k. Charged bilayers reach several kT at the surface,
    // where the linear theory would overestimate the potential. The form is
    // odd in sigma; the sign is applied last so that reversed charges give
    // exactly reversed potentials.
    const double u = 4.0 * std::atanh(plane_gamma() * std::exp(-kappa * dist));
    return charge < 0.0 ? -u : u;
}

double Potential::plane_gamma() const {
    const double sigma = std::fabs(charge) / 100.0;  // e per Angstrom^2
    const double psi0 = 2.0 * std::asinh(2.0 * pi_electro * lb * sigma / kappa);
    return std::tanh(psi0 / 4.0);
}

Potential rod_potential(double charge_per_nm, double radius, const Settings& s) {
    Potential p;
    p.shape = Potential::Shape::rod;
    p.charge = charge_per_nm;
    p.radius = radius;
    p.kappa = 1.0 / debye_length(s.ionic_strength, s.temperature);
    p.lb = bjerrum_length(s.temperature);
    p.k1_scaled = scaled_bessel_k(1.0, p.kappa * radius);
    return p;
}

Potential plane_potential(double charge_per_nm2, const Settings& s) {
    Potential p;
    p.shape = Potential::Shape::plane;
    p.charge = charge_per_nm2;
    p.kappa = 1.0 / debye_length(s.ionic_strength, s.temperature);
    p.lb = bjerrum_length(s.temperature);
    return p;
}

// ---------------------------------------------------------------- far fields

RodFarField::RodFarField(const Potential& p, double reach, double tolerance) {
    if (p.shape != Potential::Shape::rod || p.charge == 0.0) return;
    const double ka = p.kappa * p.radius;
    kappa_ = p.kappa;
    radius_ = p.radius;
    reach_ = reach;
    // psi(r) = scale e^(ka) K0(kr), so the contact value is scale e^(ka) K0(ka).
    scale_ = 2.0 * (p.charge / 10.0) * p.lb / (ka * p.k1_scaled);
    limit_ = tolerance * scaled_bessel_k(0.0, ka) * std::exp(-ka);
    const bool fine = std::isfinite(scale_) && std::isfinite(limit_) && limit_ > 0.0 &&
                      std::isfinite(reach) && reach >= 0.0 && std::isfinite(kappa_) &&
                      kappa_ > 0.0 && radius_ > 0.0 && kappa_ * reach <= most_argument;
    if (!fine) limit_ = 0.0;
}

int RodFarField::terms(double r) const {
    // From r >= radius + reach on no charge can lie inside the rod (where the
    // potential is held at its surface value), and t < 1.
    if (!(limit_ > 0.0) || !(r >= radius_ + reach_) || !std::isfinite(r)) return 0;
    const double t = reach_ / r;
    double tp = t;  // t^(M+1)
    for (int m = 0; m < most_terms; ++m, tp *= t) {
        if (tp / ((m + 1) * (1.0 - t)) > limit_) continue;
        // K_m(x) grows as (m-1)!/2 (2/x)^m: keep the coefficients finite.
        const double x = kappa_ * r;
        if (m > 0 && std::lgamma(static_cast<double>(m)) + m * std::log(2.0 / x) > 600.0) return 0;
        return m + 1;
    }
    return 0;
}

void RodFarField::coefficients(double r, int n, double* t) const {
    if (n <= 0) return;
    const double x = kappa_ * r;
    // e^(ka) K_m(kr) e^(k reach) in scaled form: no overflow at high salt.
    const double f = scale_ * std::exp(kappa_ * (radius_ + reach_ - r));
    double k_prev = scaled_bessel_k(0.0, x), k = scaled_bessel_k(1.0, x);
    t[0] = f * k_prev;
    for (int m = 1; m < n; ++m) {
        t[m] = ((m % 2 != 0 ? -2.0 : 2.0) * f) * k;
        // Upward recurrence, stable for K.
        const double next = k_prev + (2.0 * m / x) * k;
        k_prev = k;
        k = next;
    }
}

namespace {

// Four sums side by side, in a fixed order.
double sum_of(const double* v, size_t n) {
    double s0 = 0.0, s1 = 0.0, s2 = 0.0, s3 = 0.0;
    size_t k = 0;
    for (; k + 4 <= n; k += 4) {
        s0 += v[k];
        s1 += v[k + 1];
        s2 += v[k + 2];
        s3 += v[k + 3];
    }
    for (; k < n; ++k) s0 += v[k];
    return (s0 + s1) + (s2 + s3);
}

}  // namespace

void RodFarField::complex_moments(const double* x, const double* y, const double* q, size_t nc,
                                  int n, double* re, double* im) const {
    std::fill(re, re + std::max(n, 0), 0.0);
    std::fill(im, im + std::max(n, 0), 0.0);
    if (n <= 0 || nc == 0) return;
    // With z = k (x + i y) / 2: I_m(k rho) cos(m theta) = Re(z^m) / m! F_m(|z|^2),
    // F_m(s) = sum_j s^j m! / (j! (m+j)!), which obeys F_(m-1) = F_m +
    // s / (m (m+1)) F_(m+1) and tends to 1 as m grows. Run down from far
    // above n (all charges side by side) that recurrence is stable and forgets
    // every error of its start except the scale, which comes from the
    // series at the start (far above s: few terms). No square root, division
    // or special function per charge.
    thread_local std::vector<double> zr, zi, sq, f0, f1, t0, t1, rows, pr, pi, w, v;
    zr.resize(nc);
    zi.resize(nc);
    sq.resize(nc);
    double top_s = 0.0;
    for (size_t k = 0; k < nc; ++k) {
        zr[k] = 0.5 * kappa_ * x[k];
        zi[k] = 0.5 * kappa_ * y[k];
        sq[k] = zr[k] * zr[k] + zi[k] * zi[k];
        top_s = std::max(top_s, sq[k]);
    }
    const int top = std::max(n, static_cast<int>(std::ceil(4.0 * top_s))) + 4;
    // Terms of the series beyond j are below (s / top)^j / j! <= 4^-j / j!.
    int series = 1;
    for (double t = 1.0; t > 1e-17; ++series) t *= top_s / (top + 1.0) / series;
    f0.assign(nc, 1.0);  // F_m, from m = top down
    f1.assign(nc, 1.0);  // F_(m+1)
    t0.assign(nc, 1.0);
    t1.assign(nc, 1.0);
    for (int j = 1; j <= series; ++j) {
        const double c0 = 1.0 / (static_cast<double>(j) * (top + j));
        const double c1 = 1.0 / (static_cast<double>(j) * (top + 1 + j));
        for (size_t k = 0; k < nc; ++k) {
            t0[k] *= sq[k] * c0;
            t1[k] *= sq[k] * c1;
            f0[k] += t0[k];
            f1[k] += t1[k];
        }
    }
    rows.resize(static_cast<size_t>(n) * nc);
    for (int m = top; m >= 1; --m) {
        const double c = 1.0 / (static_cast<double>(m) * (m + 1));
        for (size_t k = 0; k < nc; ++k) {
            const double f = f0[k] + (sq[k] * c) * f1[k];  // F_(m-1)
            f1[k] = f0[k];
            f0[k] = f;
        }
        if (m < n) std::copy(f1.begin(), f1.end(), rows.begin() + static_cast<long>(m * nc));
    }
    // q e^(-k reach) F_m z^m / m!, the scale as in the coefficients.
    w.resize(nc);
    v.resize(nc);
    const double scale = std::exp(-kappa_ * reach_);
    for (size_t k = 0; k < nc; ++k) {
        w[k] = q[k] * scale;
        v[k] = w[k] * f0[k];
    }
    re[0] = sum_of(v.data(), nc);
    pr.assign(nc, 1.0);
    pi.assign(nc, 0.0);
    double inv_fact = 1.0;
    for (int m = 1; m < n; ++m) {
        double* f = rows.data() + static_cast<size_t>(m) * nc;
        inv_fact /= m;
        for (size_t k = 0; k < nc; ++k) {
            const double r = pr[k] * zr[k] - pi[k] * zi[k];
            pi[k] = pr[k] * zi[k] + pi[k] * zr[k];
            pr[k] = r;
            const double wf = w[k] * f[k];
            f[k] = wf * r;
            v[k] = wf * pi[k];
        }
        re[m] = sum_of(f, nc) * inv_fact;
        im[m] = sum_of(v.data(), nc) * inv_fact;
    }
}

void RodFarField::moments(const double* x, const double* y, const double* q, size_t nc, int n,
                          double* a) const {
    thread_local std::vector<double> im;
    im.resize(static_cast<size_t>(std::max(n, 0)));
    complex_moments(x, y, q, nc, n, a, im.data());
}

void RodFarField::turned_moments(const double* re, const double* im, int n, double c, double s,
                                 double* a) {
    if (n <= 0) return;
    // Re((c - i s)^m Z_m).
    a[0] = re[0];
    double pr = 1.0, pi = 0.0;
    for (int m = 1; m < n; ++m) {
        const double r = pr * c + pi * s;
        pi = pi * c - pr * s;
        pr = r;
        a[m] = pr * re[m] - pi * im[m];
    }
}

PlaneFarField::PlaneFarField(const Potential& p, double reach, double tolerance) {
    if (p.shape != Potential::Shape::plane || p.charge == 0.0) return;
    gamma_ = p.plane_gamma();
    sign_ = p.charge < 0.0 ? -4.0 : 4.0;
    kappa_ = p.kappa;
    reach_ = reach;
    limit_ = tolerance * std::atanh(gamma_);
    const bool fine = gamma_ > 0.0 && gamma_ < 1.0 && std::isfinite(limit_) && limit_ > 0.0 &&
                      std::isfinite(reach) && reach >= 0.0 && std::isfinite(kappa_) && kappa_ > 0.0;
    if (!fine) limit_ = 0.0;
}

int PlaneFarField::terms(double h) const {
    // From h >= reach on no charge lies behind the surface (where the
    // potential is held at its surface value).
    if (!(limit_ > 0.0) || !(h >= reach_) || !std::isfinite(h)) return 0;
    const double z = gamma_ * std::exp(-kappa_ * (h - reach_));
    if (!(z < 1.0)) return 0;
    const double z2 = z * z;
    double zp = z * z2;  // z^(N+2), N = 2i + 1
    for (int i = 0; i < most_terms; ++i, zp *= z2)
        if (zp / ((2 * i + 3) * (1.0 - z2)) <= limit_) return i + 1;
    return 0;
}

void PlaneFarField::coefficients(double h, int n, double* c) const {
    const double s = std::exp(-kappa_ * (h - reach_));
    const double s2 = s * s;
    double sp = s;
    for (int i = 0; i < n; ++i, sp *= s2) c[i] = (sign_ * sp) / (2 * i + 1);
}

void PlaneFarField::moments(const double* x, const double* q, size_t nc, int n, double* m) const {
    std::fill(m, m + std::max(n, 0), 0.0);
    for (size_t k = 0; k < nc; ++k) {
        const double w = gamma_ * std::exp(-kappa_ * (x[k] + reach_));
        const double w2 = w * w;
        double v = q[k] * w;
        for (int i = 0; i < n; ++i, v *= w2) m[i] += v;
    }
}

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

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

double condensed_rod_charge(double kelvin) {
    return -10.0 / bjerrum_length(kelvin);
}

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
    {{"HIS", "HSD", "HSE", "HSP", "HID", "HIP", "HISD", "HISE", "HISH"}, {"ND1", "NE2"}, 6.50,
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

} // namespace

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

} // namespace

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
    const double sigma = std::fabs(charge) / 100.0;  // e per Angstrom^2
    const double psi0 = 2.0 * std::asinh(2.0 * pi_electro * lb * sigma / kappa);
    const double g = std::tanh(psi0 / 4.0);
    const double u = 4.0 * std::atanh(g * std::exp(-kappa * dist));
    return charge < 0.0 ? -u : u;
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

PotentialTable::PotentialTable(const Potential& p, double total_abs_charge,
                               double max_distance, double step) {
    // About 0.01 Angstrom: linear interpolation then errs by less than 1e-6
    // of the contact value for Debye lengths above 3 Angstrom (I below 1 mol/L).
    step_ = step;
    inv_step_ = 1.0 / step_;
    constexpr int max_entries = 4000000;
    const double span = std::min(std::max(max_distance, 0.0), max_entries * step_);
    const int n = static_cast<int>(std::ceil(span * inv_step_)) + 1;
    u_.clear();
    for (int k = 0; k <= n; ++k) {
        const double v = p.at(k * step_);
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

} // namespace kavo

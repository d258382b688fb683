// Small molecules for the simulation tests, prepared by the run layer's
// simulation step (prepare_simulation), as every run prepares them.
#pragma once

#include <random>
#include <vector>

#include "core/records.h"
#include "core/settings.h"
#include "run/run.h"
#include "run/settings_rules.h"

namespace kavo::test {

struct Molecule {
    std::vector<double> x{0.0}, y{0.0}, z{0.0};
    int n() const { return static_cast<int>(x.size()) - 1; }
    void add(double px, double py, double pz) {
        x.push_back(px);
        y.push_back(py);
        z.push_back(pz);
    }
};

// Random atoms in an ellipsoid with half axes a, b, c (a prolate protein).
inline Molecule random_molecule(unsigned seed, int n, double a, double b, double c) {
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    Molecule m;
    while (m.n() < n) {
        const double px = u(gen), py = u(gen), pz = u(gen);
        if (px * px + py * py + pz * pz <= 1.0) m.add(px * a + 7.0, py * b - 3.0, pz * c + 1.0);
    }
    return m;
}

using Prepared = SimulationSetup;

// The molecule as the steric model of a run with settings s. SELECT_FLAG 2
// keeps the test's ATOM_RADIUS (the surface modes would set 1.4); the
// selection itself takes no part here.
inline Prepared prepare(Settings s, const Molecule& mol) {
    s.select_flag = 2;
    Atoms atoms;
    for (int i = 1; i <= mol.n(); ++i) atoms.push(1, 1, i, i, mol.x[i], mol.y[i], mol.z[i]);
    return prepare_simulation(effective_settings(s), atoms);
}

inline Saupe run(const Prepared& p, bool reference = false) {
    return reference ? simulate_setup_reference(p) : simulate_setup(p);
}

// Settings of the three media.
inline Settings medium(int liquid_type, double bic_phage = 0.0) {
    Settings s;
    s.liquid_type = liquid_type;
    s.bic_phage = bic_phage;
    return s;
}

}  // namespace kavo::test

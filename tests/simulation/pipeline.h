// Runs the simulation stages in the driver's order on a small molecule.
#pragma once

#include <array>
#include <random>
#include <vector>

#include "core/settings.h"
#include "core/records.h"
#include "simulation/frame.h"
#include "simulation/medium.h"
#include "simulation/orientations.h"
#include "simulation/scaling.h"
#include "simulation/simulate.h"
#include "simulation/simulate_reference.h"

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

// Everything the simulation needs, prepared as the driver does.
struct Prepared {
    Settings settings;
    Molecule mol;
    MediumModel model;
    Orientations orient;
    Saupe saupe_dev{};
    int no_free_orient = 0, no_ph_free_orient = 0;
};

inline Prepared prepare(Settings s, Molecule mol) {
    Prepared p{s, std::move(mol), {}, {}, {}, 0, 0};
    Settings& st = p.settings;
    st.max_obs_dim = st.liquid_type == 2 ? 30.0 : 20.0;
    refine_bicelle(st);
    double centre[4] = {};
    const int n = p.mol.n();
    calculate_center_mass(n, p.mol.x, p.mol.y, p.mol.z, centre);
    shift_coordinate_system(centre, n, p.mol.x, p.mol.y, p.mol.z);
    double max_r = 0.0, min_r = 0.0;
    calculate_extreme_length(n, p.mol.x, p.mol.y, p.mol.z, max_r, min_r);
    setup_model(st, min_r + st.atom_radius, max_r + st.atom_radius, p.model);
    grid_orientation_sampling(st.dig_theta, st.dig_phi, st.dig_psi, p.orient);
    calculate_scaling(st, p.model.max_abstand, p.no_free_orient, p.no_ph_free_orient);
    setup_lists(p.orient);
    check_Saupe_uniformity(p.orient, p.saupe_dev);
    return p;
}

inline Saupe run(const Prepared& p, bool reference = false) {
    Saupe w{};
    if (reference)
        simulate_alignment3_reference(p.settings, p.mol.n(), p.no_free_orient,
                                      p.no_ph_free_orient, p.mol.x, p.mol.y, p.mol.z, p.model,
                                      p.orient, p.saupe_dev, w);
    else
        simulate_alignment3(p.settings, p.mol.n(), p.no_free_orient, p.no_ph_free_orient,
                            p.mol.x, p.mol.y, p.mol.z, p.model, p.orient, p.saupe_dev, w);
    return w;
}

// Settings of the three media.
inline Settings medium(int liquid_type, double bic_phage = 0.0) {
    Settings s;
    s.liquid_type = liquid_type;
    s.bic_phage = bic_phage;
    return s;
}

} // namespace kavo::test

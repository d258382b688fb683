#include "input/bond_vectors.h"

#include <cstdint>
#include <cstdio>

#include "core/error.h"
#include "input/name_tables.h"

namespace kavo {

namespace {

// Atom types of the pair of each coupling type and the residue offset of the
// start atom; type 5 has no pair.
struct BondAtoms {
    int start, end, offset;
};
constexpr BondAtoms bond_atoms[5] = {
    {atom_type_N, atom_type_H, 0},    // N(i)    - H/HN(i)
    {atom_type_CA, atom_type_HA, 0},  // CA(i)   - HA(i)
    {atom_type_CA, atom_type_C, 0},   // CA(i)   - C(i)
    {atom_type_C, atom_type_N, 1},    // C(i-1)  - N(i)
    {atom_type_C, atom_type_H, 1},    // C(i-1)  - H/HN(i)
};

// Start minus end atom; false when the pair is not there in file order or
// its atoms coincide.
bool bond_vector(const BondAtoms& b, int residue, const Atoms& atoms, double v[3]) {
    const std::int64_t start_residue = std::int64_t{residue} - b.offset;
    bool have_start = false;
    double sx = 0.0, sy = 0.0, sz = 0.0;
    for (int j = 1; j <= atoms.n(); ++j) {
        if (atoms.res_nr[j] == start_residue && atoms.atom[j] == b.start) {
            sx = atoms.x[j];
            sy = atoms.y[j];
            sz = atoms.z[j];
            have_start = true;
        }
        if (atoms.res_nr[j] == residue && atoms.atom[j] == b.end) {
            // The first end atom decides.
            if (!have_start) return false;
            v[0] = sx - atoms.x[j];
            v[1] = sy - atoms.y[j];
            v[2] = sz - atoms.z[j];
            return v[0] != 0.0 || v[1] != 0.0 || v[2] != 0.0;
        }
    }
    return false;
}

}  // namespace

void reading_vectors(Couplings& couplings, const Atoms& atoms, Diagnostics& diagnostics) {
    const int nodc = couplings.n();
    for (int k = 1; k <= nodc; ++k) {
        const int type = couplings.dcmax[k];
        double v[3] = {0.0, 0.0, 0.0};
        const bool found =
            type >= 0 && type < 5 && bond_vector(bond_atoms[type], couplings.residue[k], atoms, v);
        if (!found) v[0] = v[1] = v[2] = 0.0;
        couplings.coor_x[k] = v[0];
        couplings.coor_y[k] = v[1];
        couplings.coor_z[k] = v[2];
        couplings.has_vector[k] = found ? 1 : 0;
    }
    for (int k = 1; k <= nodc; ++k)
        if (!couplings.has_vector[k])
            diagnostics.message(Stream::err,
                                format("No bond vector for residue %d (coupling type %d): left "
                                       "out of the comparison and the fit\n",
                                       couplings.residue[k], couplings.dcmax[k]),
                                DiagnosticCode::no_bond_vector,
                                DiagnosticSubject::of_residue(couplings.residue[k]));
}

}  // namespace kavo

/*
 * Copies an atom list residue by residue and appends a computed H and HA where a residue lacks
 * them. residues_of cuts the list into runs and notes where N, CA, C and CB stand; amide_h and
 * alpha_h turn those positions into coordinates or return false, and the main loop pushes what
 * they give. The loop carries the previous residue along because the amide direction depends on
 * its C, so residues must be visited in list order.
 */
#include "input/hydrogens.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <vector>

#include "core/error.h"
#include "input/name_tables.h"

namespace kavo {

namespace {

using Vec = std::array<double, 3>;

Vec sub(const Vec& a, const Vec& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
Vec add(const Vec& a, const Vec& b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }
Vec scale(const Vec& a, double s) { return {a[0] * s, a[1] * s, a[2] * s}; }
double dot(const Vec& a, const Vec& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
Vec cross(const Vec& a, const Vec& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
double length(const Vec& a) { return std::sqrt(dot(a, a)); }
// Zero for a zero vector: the caller then builds nothing.
Vec unit(const Vec& a) {
    const double l = length(a);
    return l > 0.0 ? scale(a, 1.0 / l) : Vec{0.0, 0.0, 0.0};
}
bool is_zero(const Vec& a) { return a[0] == 0.0 && a[1] == 0.0 && a[2] == 0.0; }

// Longest C(i-1)-N distance still counted as a peptide bond (1.33 A ideal).
constexpr double peptide_bond_limit = 2.0;

struct Residue {
    int first = 0, last = 0;  // atom positions
    // 0 means that the residue has no such atom; atom positions start at 1, so 0 is never a real
    // one.
    int n = 0, ca = 0, c = 0, cb = 0;
    bool has_h = false, has_ha = false;
};

std::vector<Residue> residues_of(const Atoms& atoms) {
    std::vector<Residue> out;
    for (int i = 1; i <= atoms.n(); ++i) {
        // Compares with the last atom of the open run, not with all earlier ones: residue numbers
        // 5, 5, 6, 5 give three residues.
        if (out.empty() || atoms.res_nr[i] != atoms.res_nr[out.back().last] ||
            atoms.chain[i] != atoms.chain[out.back().last])
            out.push_back({i, i});
        Residue& r = out.back();
        r.last = i;
        // The first atom of each kind decides, as for the bond vectors.
        const int type = atoms.atom[i];
        if (type == atom_type_N && r.n == 0) r.n = i;
        if (type == atom_type_CA && r.ca == 0) r.ca = i;
        if (type == atom_type_C && r.c == 0) r.c = i;
        if (type == atom_type_CB && r.cb == 0) r.cb = i;
        if (type == atom_type_H) r.has_h = true;
        if (type == atom_type_HA) r.has_ha = true;
    }
    return out;
}

// Serial numbers after the highest one read; they stop at the largest int.
int next_serial(int& serial) {
    // Tested before adding, since signed overflow is undefined. At the limit the built atoms share
    // one serial number.
    if (serial < std::numeric_limits<int>::max()) ++serial;
    return serial;
}

Vec at(const Atoms& a, int i) { return {a.x[i], a.y[i], a.z[i]}; }

// H on N: on the outer bisector of C(i-1)-N-CA.
bool amide_h(const Atoms& a, const Residue* before, const Residue& r, Vec& h) {
    if (!before || r.n == 0 || r.ca == 0 || before->c == 0) return false;
    if (a.chain[before->last] != a.chain[r.first]) return false;
    const Vec n = at(a, r.n);
    const Vec to_c = sub(at(a, before->c), n), to_ca = sub(at(a, r.ca), n);
    if (length(to_c) > peptide_bond_limit) return false;
    // Both bonds are made unit length first, or the longer one would pull the bisector towards
    // itself. With C along (1, 0, 0) and CA along (0, 1, 0) the sum is (1, 1, 0), and the minus
    // sign gives d = (-0.707, -0.707, 0), pointing away from both.
    const Vec d = unit(scale(add(unit(to_c), unit(to_ca)), -1.0));
    // Exactly opposite bonds cancel out and leave no direction to build along.
    if (is_zero(d)) return false;
    h = add(n, scale(d, amide_h_bond));
    return true;
}

// HA on CA: tetrahedral to N and C.
bool alpha_h(const Atoms& a, const Residue& r, Vec& h) {
    if (r.n == 0 || r.ca == 0 || r.c == 0) return false;
    const Vec ca = at(a, r.ca);
    const Vec u_n = unit(sub(at(a, r.n), ca)), u_c = unit(sub(at(a, r.c), ca));
    const Vec bisector = unit(scale(add(u_n, u_c), -1.0));
    const Vec normal = unit(cross(u_n, u_c));
    if (is_zero(bisector) || is_zero(normal)) return false;
    // Half the tetrahedral angle acos(-1/3): cos = 1/sqrt(3), sin = sqrt(2/3).
    const double c = 1.0 / std::sqrt(3.0), s = std::sqrt(2.0 / 3.0);
    // Bisector and normal are perpendicular and c*c + s*s = 1/3 + 2/3 = 1, so d already has unit
    // length.
    Vec d = add(scale(bisector, c), scale(normal, -s));  // L-amino acid
    if (r.cb != 0) {
        const Vec other = add(scale(bisector, c), scale(normal, s));
        const Vec u_cb = unit(sub(at(a, r.cb), ca));
        // The smaller dot product belongs to the candidate that points further away from CB.
        if (dot(other, u_cb) < dot(d, u_cb)) d = other;
    }
    h = add(ca, scale(d, alpha_h_bond));
    return true;
}

}  // namespace

Atoms with_backbone_hydrogens(const Atoms& atoms, HydrogensBuilt& built) {
    built = {};
    const int proline = find_aa_index("PRO"), glycine = find_aa_index("GLY");
    int serial = 0;
    // The whole list is searched before anything is built: new atoms go in between residues and
    // must not take a number that a later atom holds.
    for (int i = 1; i <= atoms.n(); ++i) serial = std::max(serial, atoms.atomno[i]);

    Atoms out;
    const std::vector<Residue> residues = residues_of(atoms);
    const Residue* before = nullptr;
    for (const Residue& r : residues) {
        for (int i = r.first; i <= r.last; ++i)
            out.push(atoms.atom[i], atoms.aa[i], atoms.atomno[i], atoms.res_nr[i], atoms.x[i],
                     atoms.y[i], atoms.z[i], atoms.chain[i]);
        const int aa = atoms.aa[r.first];
        const int resnr = atoms.res_nr[r.first];
        const char chain = atoms.chain[r.first];
        // Read only after a builder returned true, which is when it has been set.
        Vec h{};
        if (!r.has_h && aa != proline && amide_h(atoms, before, r, h)) {
            out.push(atom_type_H, aa, next_serial(serial), resnr, h[0], h[1], h[2], chain);
            ++built.amide;
        }
        if (!r.has_ha && aa != glycine && alpha_h(atoms, r, h)) {
            out.push(atom_type_HA, aa, next_serial(serial), resnr, h[0], h[1], h[2], chain);
            ++built.alpha;
        }
        // Points into residues, which must not grow or shrink during this loop.
        before = &r;
    }
    return out;
}

std::string hydrogens_note(const HydrogensBuilt& built) {
    return format(
        "--add-hydrogens: built %d amide H (%.2f A from N, on the outer bisector of "
        "C(i-1)-N-CA) and %d alpha H (%.2f A from CA, tetrahedral) where the structure had none",
        built.amide, amide_h_bond, built.alpha, alpha_h_bond);
}

}  // namespace kavo

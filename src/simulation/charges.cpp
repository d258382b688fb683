// The protein's titrating charges at a pH.
#include <cmath>
#include <string_view>

#include "input/name_tables.h"
#include "simulation/electrostatics.h"

namespace kavo {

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

// Model pKa values of free groups in water.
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
// Nucleotides: the phosphodiester is charged at every pH of the range; a
// terminal phosphate monoester (its third oxygen present) takes a second
// charge. The non-bridging oxygens share them (OP1/OP2/OP3 read as
// O1P/O2P/O3P).
const std::vector<std::string_view> nucleotides = {"ADE", "CYT", "GUA", "THY", "URA", "C"};
const Group phosphate{nucleotides, {"O1P", "O2P", "O3P"}, 1.00, true};
const Group terminal_phosphate{nucleotides, {"O1P", "O2P", "O3P"}, 6.50, true};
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

bool has_atom(const Atoms& a, int first, int last, int atom_type, const std::vector<char>& skip) {
    for (int i = first; i <= last; ++i)
        if (!skip[static_cast<size_t>(i)] && a.atom[i] == atom_type) return true;
    return false;
}

}  // namespace

ProteinCharges protein_charges(const Atoms& a, double ph, const std::vector<char>* kept) {
    ProteinCharges out;
    const int n = a.n();
    const int o3p = find_atom_type_index("O3P");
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
    // Atoms that carry no charge: outside `kept`.
    std::vector<char> left_out(static_cast<size_t>(n) + 1, 0);
    if (kept)
        for (int i = 1; i <= n; ++i) {
            const auto k = static_cast<size_t>(i);
            if (k >= kept->size() || !(*kept)[k]) left_out[k] = bonded[k] = 1;
        }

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
            if (residue_in(g, a.aa[i])) place(a, i, j, g, ph, g.disulfide ? bonded : left_out, out);
        if (residue_in(phosphate, a.aa[i])) {
            place(a, i, j, phosphate, ph, left_out, out);
            if (has_atom(a, i, j, o3p, left_out))
                place(a, i, j, terminal_phosphate, ph, left_out, out);
        }
        if (chain_first) place(a, i, j, n_terminus, ph, left_out, out);
        if (chain_last) {
            place(a, i, j, c_terminus, ph, left_out, out);
            chain_start = j + 1;
        }
        i = j + 1;
    }
    return out;
}

}  // namespace kavo

// Records shared by the stages of a run. Atom and coupling records are
// indexed from 1 (slot 0 unused), as every stage counts them.
#pragma once

#include <array>
#include <cstddef>
#include <limits>
#include <string>
#include <vector>

namespace kavo {

// Atom record, positions 1..n.
struct Atoms {
    std::vector<double> x{0.0}, y{0.0}, z{0.0};
    std::vector<int> atom{0}, aa{0}, atomno{0}, res_nr{0};
    std::vector<char> chain{' '};  // chain identifier; no stage reads it

    int n() const { return static_cast<int>(x.size()) - 1; }
    void push(int atom_type, int aa_type, int serial, int residue, double px, double py, double pz,
              char chain_id = ' ') {
        atom.push_back(atom_type);
        aa.push_back(aa_type);
        atomno.push_back(serial);
        res_nr.push_back(residue);
        x.push_back(px);
        y.push_back(py);
        z.push_back(pz);
        chain.push_back(chain_id);
    }
    // Keeps positions 1..k (after an in-place compaction).
    void truncate(int k) {
        const auto sz = static_cast<std::size_t>(k) + 1;
        x.resize(sz);
        y.resize(sz);
        z.resize(sz);
        atom.resize(sz);
        aa.resize(sz);
        atomno.resize(sz);
        res_nr.resize(sz);
        chain.resize(sz);
    }
    // Copies atom i of `from` to position k of this record (k <= n()).
    void assign(int k, const Atoms& from, int i) {
        x[k] = from.x[i];
        y[k] = from.y[i];
        z[k] = from.z[i];
        atom[k] = from.atom[i];
        aa[k] = from.aa[i];
        atomno[k] = from.atomno[i];
        res_nr[k] = from.res_nr[i];
        chain[k] = from.chain[i];
    }
};

// Coupling record, positions 1..n.
struct Couplings {
    std::vector<int> residue{0};
    std::vector<double> dc{0.0};
    std::vector<int> dcmax{0};  // coupling type 0..5
    std::vector<double> coor_x{0.0}, coor_y{0.0}, coor_z{0.0};
    std::vector<char> has_vector{0};  // 1 when both atoms of the pair were found
    // What a deposited file says beyond residue, value and type (empty, NaN
    // and 0 for the program's own format): the atom names as written, the
    // file's error of the value, the segid, the set (tensor or list) and the
    // line the coupling stands on.
    std::vector<std::string> atom_i{""}, atom_j{""}, segid{""}, set{""};
    std::vector<double> error{std::numeric_limits<double>::quiet_NaN()};
    std::vector<int> line{0};

    int n() const { return static_cast<int>(residue.size()) - 1; }
    void push(int res, double value, int type) {
        residue.push_back(res);
        dc.push_back(value);
        dcmax.push_back(type);
        coor_x.push_back(0.0);
        coor_y.push_back(0.0);
        coor_z.push_back(0.0);
        has_vector.push_back(0);
        atom_i.emplace_back();
        atom_j.emplace_back();
        segid.emplace_back();
        set.emplace_back();
        error.push_back(std::numeric_limits<double>::quiet_NaN());
        line.push_back(0);
    }
    // Appends record i of `from`, vector and all.
    void append(const Couplings& from, int i) {
        push(from.residue[i], from.dc[i], from.dcmax[i]);
        const auto k = residue.size() - 1;
        const auto at = static_cast<std::size_t>(i);
        coor_x[k] = from.coor_x[at];
        coor_y[k] = from.coor_y[at];
        coor_z[k] = from.coor_z[at];
        has_vector[k] = from.has_vector[at];
        atom_i[k] = from.atom_i[at];
        atom_j[k] = from.atom_j[at];
        segid[k] = from.segid[at];
        set[k] = from.set[at];
        error[k] = from.error[at];
        line[k] = from.line[at];
    }
};

// Order-matrix vector: Szz, Sxx - Syy, Sxy, Sxz, Syz.
using Saupe = std::array<double, 5>;

// Result of one tensor analysis.
struct TensorAnalysis {
    double eigVec[3][3]{};  // eigenvectors in columns: z, y, x
    double eigVal[3]{};     // Azz, Ayy, Axx
    double da = 0.0, dr = 0.0;
    double da_nh_hz = 0.0;  // Da as an N-H coupling, Hz
    double r = 0.0;         // rhombicity Dr/Da
    double alphalist[4]{}, betalist[4]{}, gammalist[4]{};
};

// Obstacle position list: rows of 4 doubles, column 1 the distance.
using Grid = std::vector<std::array<double, 4>>;

}  // namespace kavo

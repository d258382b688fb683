/*
 * Turns what a run has read, or is about to compute, into notes that explain a surprising outcome:
 * skipped records, unknown names, repeated chains, missing hydrogens, exceeded limits or a fit
 * that cannot be made. The scan functions only gather counts from structure text. The note
 * functions test a condition, stay silent when it does not hold, and otherwise write to the
 * Diagnostics they are given. They take atoms, couplings and settings as const and return nothing,
 * so they do not steer the calculation.
 */
#include "cli/run_notes.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <set>
#include <sstream>
#include <vector>

#include "core/error.h"
#include "input/name_tables.h"
#include "input/parameter_notes.h"
#include "simulation/medium.h"
#include "simulation/orientations.h"

namespace kavo {
namespace {

// "HG3 ×27, HB3 ×2" by decreasing count; at most eight names.
std::string name_counts(const std::map<std::string, int>& counts) {
    std::vector<std::pair<std::string, int>> list(counts.begin(), counts.end());
    // The map delivers names in sorted order and the stable sort keeps it among equal counts: CA
    // 2, HB3 2, HG3 27 becomes HG3, CA, HB3. With eleven names, eight are shown, followed by "and
    // 3 more".
    std::stable_sort(list.begin(), list.end(),
                     [](const auto& a, const auto& b) { return a.second > b.second; });
    std::string s;
    for (size_t i = 0; i < list.size() && i < 8; ++i) {
        if (i > 0) s += ", ";
        s += printable(list[i].first, 16) + " \u00d7" + std::to_string(list[i].second);
    }
    if (list.size() > 8) s += format(" and %zu more", list.size() - 8);
    return s;
}

bool starts_with(const std::string& s, const char* prefix) {
    // A string shorter than the prefix compares unequal, so "ATO" does not pass as "ATOM".
    return s.compare(0, std::char_traits<char>::length(prefix), prefix) == 0;
}

std::string trimmed(const std::string& s) {
    const size_t a = s.find_first_not_of(' ');
    if (a == std::string::npos) return {};
    return s.substr(a, s.find_last_not_of(' ') - a + 1);
}

}  // namespace

StructureScan scan_structure_file(const std::string& file_name) {
    struct stat st {};
    // Only a regular file is opened, because reading a FIFO here would use up bytes that the real
    // reader needs. A missing file gives an empty scan as well.
    if (stat(file_name.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return {};
    std::ifstream in(file_name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return scan_structure_text(text.str());
}

StructureScan scan_structure_text(const std::string& text) {
    StructureScan scan;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (starts_with(line, "ATOM")) {
            ++scan.atom_lines;
        } else if (starts_with(line, "HETATM")) {
            // The residue name is the fourth word, or columns 18-20 when the
            // serial number runs into the record name.
            std::istringstream words(line);
            std::string w[4];
            for (auto& x : w) words >> x;
            // "HETATM 1234 O HOH" yields HOH as its fourth word. If the line begins "HETATM12345",
            // the first word is not the bare record name and the columns are used instead. A
            // residue name that comes out empty is counted under "?".
            std::string residue = w[0] == "HETATM"   ? w[3]
                                  : line.size() > 17 ? trimmed(line.substr(17, 3))
                                                     : std::string();
            ++scan.hetatm[residue.empty() ? "?" : residue];
        }
    }
    return scan;
}

void note_structure_scan(const std::string& file_name, const StructureScan& scan,
                         Diagnostics& notes) {
    if (!scan.hetatm.empty()) {
        int n = 0;
        for (const auto& [name, count] : scan.hetatm) n += count;
        notes.note(
            format("%s: %d HETATM record%s skipped (", file_name.c_str(), n, n == 1 ? "" : "s") +
            name_counts(scan.hetatm) + "): HETATM records (ligands, ions, waters) are never read");
    }
    // 4998 lines stay silent and 4999 give the note. A caller can switch it off by setting
    // atom_lines to 0, as predict_structure does under a selection.
    if (scan.atom_lines > 4998)
        notes.note(format("%s holds %lld ATOM records; a run reads at most 4998 atoms",
                          file_name.c_str(), scan.atom_lines));
}

void note_unknown_names(const std::string& file_name, const Diagnostics& diagnostics,
                        std::size_t first, Diagnostics& notes) {
    // Names are cut out of the reader's message texts, so these literals must match those messages
    // letter for letter. A reworded message would go uncounted without any error.
    const std::string atom_msg = "There is a atom of unknown type: ";
    const std::string residue_msg = "There is a residue of unknown type: ";
    std::map<std::string, int> atoms, residues;
    int left_out = 0;
    const auto& entries = diagnostics.entries();
    for (std::size_t i = first; i < entries.size(); ++i) {
        // The last character of a message is dropped along with the prefix, so "HG3" and a line
        // end behind the prefix leave HG3.
        const std::string& t = entries[i].text;
        if (starts_with(t, atom_msg.c_str()))
            ++atoms[t.substr(atom_msg.size(), t.size() - atom_msg.size() - 1)];
        else if (starts_with(t, residue_msg.c_str()))
            ++residues[t.substr(residue_msg.size(), t.size() - residue_msg.size() - 1)];
        else if (t == "Lines with unknown entries in the PDB file are ignored!\n")
            ++left_out;
    }
    // The note is written only after the loop, because diagnostics and notes may be the same
    // object, as in predict_structure, and adding an entry would change the list being walked.
    if (left_out > 0) {
        std::string what;
        if (!atoms.empty()) what += "; unknown atom names " + name_counts(atoms);
        if (!residues.empty()) what += "; unknown residue names " + name_counts(residues);
        if (what.empty()) what = "; they do not read as ATOM records";
        notes.note(format("%s: %d record%s left out", file_name.c_str(), left_out,
                          left_out == 1 ? "" : "s") +
                   what);
    }
}

void note_identical_chains(const std::string& file_name, const Atoms& atoms, Diagnostics& notes) {
    // Each chain's residues in file order as (number, residue type).
    std::vector<char> order;
    std::map<char, std::vector<std::pair<int, int>>> residues;
    for (int i = 1; i <= atoms.n(); ++i) {
        const char c = atoms.chain[i];
        if (c == ' ') continue;
        auto [it, added] = residues.try_emplace(c);
        if (added) order.push_back(c);
        const std::pair<int, int> residue{atoms.res_nr[i], atoms.aa[i]};
        // Atoms of one residue collapse into one pair: residue numbers 5, 5, 6 of one type leave
        // two pairs. A chain that resumes later in the file continues its own list.
        if (it->second.empty() || it->second.back() != residue) it->second.push_back(residue);
    }
    std::set<char> grouped;
    for (std::size_t a = 0; a < order.size(); ++a) {
        // A chain already named in a group is not reported again. If A equals C and B equals D,
        // the passes for A and B give two notes, "A, C" and "B, D", and those for C and D are
        // skipped. Chains with fewer than two residues start no group.
        if (grouped.count(order[a]) || residues[order[a]].size() < 2) continue;
        std::string same(1, order[a]);
        for (std::size_t b = a + 1; b < order.size(); ++b)
            if (residues[order[b]] == residues[order[a]]) {
                same += std::string(", ") + order[b];
                grouped.insert(order[b]);
            }
        if (same.size() == 1) continue;
        notes.note(
            format("%s: chains %s hold the same residues (sequence and numbers) and are "
                   "read together as one molecule; if they are conformers or copies "
                   "rather than one complex, choose one with --chain=%c",
                   file_name.c_str(), same.c_str(), order[a]));
    }
}

void note_no_hydrogens(const std::string& file_name, const Atoms& atoms, const Couplings& couplings,
                       Diagnostics& notes) {
    // A single atom type above max_heavy_atom_type ends the check, so a structure with only some
    // of its hydrogens gets no note.
    for (int i = 1; i <= atoms.n(); ++i)
        if (atoms.atom[i] > max_heavy_atom_type) return;
    int need = 0;
    for (int k = 1; k <= couplings.n(); ++k) {
        // Only these three types count towards the note; couplings of other types alone leave need
        // at 0 and the function silent.
        const int type = couplings.dcmax[k];
        if (type == 0 || type == 1 || type == 4) ++need;
    }
    if (need == 0) return;
    notes.note(format("%s has no hydrogen atoms, so the %d coupling%s to a hydrogen (N-H, CA-HA, "
                      "C'-HN) %s no bond vector; ",
                      file_name.c_str(), need, need == 1 ? "" : "s", need == 1 ? "has" : "have") +
               "--add-hydrogens builds the backbone H and HA, or use a structure that has them");
}

void note_couplings_without_residue(const std::string& file_name, const Couplings& couplings,
                                    const Atoms& atoms, Diagnostics& diagnostics) {
    // Starts behind element 0 because atoms are numbered from 1, so res_nr must hold at least that
    // one element.
    const std::set<int> present(atoms.res_nr.begin() + 1, atoms.res_nr.end());
    std::set<int> absent;
    int n = 0;
    // n counts couplings while absent holds distinct residues: three couplings of residue 80 and
    // one of 81 give 4 couplings and the list "80, 81".
    for (int k = 1; k <= couplings.n(); ++k)
        if (!present.count(couplings.residue[k])) {
            absent.insert(couplings.residue[k]);
            ++n;
        }
    if (n == 0) return;
    std::string list;
    int shown = 0;
    for (int r : absent) {
        // True at the ninth residue, so at most eight numbers are printed, in ascending order,
        // before the dots.
        if (shown++ == 8) {
            list += ", ...";
            break;
        }
        list += (list.empty() ? "" : ", ") + std::to_string(r);
    }
    diagnostics.note(format("%s: %d coupling%s of residues not in the structure (%s)",
                            file_name.c_str(), n, n == 1 ? "" : "s", list.c_str()) +
                     "; check that both files number the residues alike");
}

void note_orientation_limit(const EffectiveSettings& s, Diagnostics& diagnostics) {
    // The division by dig_theta below needs a value of at least 1.
    if (s.dig_theta < 1 || s.dig_phi < 1 || s.dig_psi < 1) return;
    std::string requested;
    // Bounds the work of the loop below: a larger dig_theta is not counted out, and the note names
    // the limit instead of a total.
    if (s.dig_theta > 1000000) {
        requested = "more than " + std::to_string(max_orientations - 1);
    } else {
        // The set's count, without the reader's stop at the limit.
        const double inc = 180.0 / s.dig_theta;
        double total = 0.0;
        // Each theta band is taken at its middle, so dig_theta 2 gives 45 and 135 degrees. The
        // sine lowers the phi steps towards the poles. The sum is kept in a double, where large
        // products do not overflow as they would in an int.
        for (int i = 0; i < s.dig_theta; ++i) {
            const double theta = i * inc + inc / 2.0;
            const int steps = phi_step_count(s.dig_phi * std::sin(theta * pi_simulation / 180.0));
            if (steps > 0) total += static_cast<double>(steps) * s.dig_psi;
        }
        // A total equal to max_orientations is already too many, which is why the notes give one
        // less as the limit.
        if (total < max_orientations) return;
        requested = format("%.0f", total);
    }
    diagnostics.note(format("DIGIT_BETA: %d, DIGIT_ALPHA: %d, DIGIT_GAMMA: %d ask for ",
                            s.dig_theta, s.dig_phi, s.dig_psi) +
                     requested +
                     format(" orientations; the limit is %d: lower them", max_orientations - 1));
}

void note_obstacle_limit(const EffectiveSettings& s, double min_length, double max_length,
                         Diagnostics& diagnostics) {
    const double steps = (max_length - min_length) / s.grid_spacing;
    // A NaN makes this comparison false and so reaches the finite test below, which asks for a
    // check of the coordinates.
    if (steps < static_cast<double>(max_obstacle_positions)) return;
    if (!std::isfinite(steps)) {
        diagnostics.note("the molecule's extent is not a finite number: check its coordinates");
        return;
    }
    // The spacing named last is the one at which steps would just equal the limit. That is still
    // too many, hence "larger than".
    diagnostics.note(
        format("the molecule spans %.1f A from its nearest to its farthest atom "
               "(radii included), which at GRID_SPACING: %g asks for %.0f obstacle "
               "positions; the limit is %d: make GRID_SPACING larger than %g",
               max_length - min_length, s.grid_spacing, std::floor(steps), max_obstacle_positions,
               (max_length - min_length) / max_obstacle_positions));
}

void note_svd_skipped(int usable_couplings, Diagnostics& diagnostics) {
    // The boundary lies between 5 and 6: five usable couplings give the note, six stay silent.
    if (usable_couplings > 5) return;
    diagnostics.note(
        format("no SVD fit: the fit needs at least 6 measured couplings with a bond "
               "vector, and there %s %d",
               usable_couplings == 1 ? "is" : "are", usable_couplings));
}

}  // namespace kavo

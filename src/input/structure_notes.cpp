/*
 * Tells the user what the structure reader passes over or cannot open, without reading coordinates
 * itself. The text is first scanned line by line into a StructureScan, which note_structure_scan
 * turns into messages. After the read, note_unknown_names condenses the reader's own diagnostics
 * and note_identical_chains compares the chains stored in Atoms. note_unreadable_file covers the
 * other path, where the file could not be opened. The functions keep no state between calls: the
 * note functions work on their arguments and add what they find to `notes`.
 */
#include "input/structure_notes.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <set>
#include <sstream>
#include <vector>

#include "core/error.h"
#include "core/limits.h"
#include "input/name_tables.h"
#include "input/parameter_notes.h"

namespace kavo {
namespace {

// "HG3 ×27, HB3 ×2" by decreasing count; at most eight names.
std::string name_counts(const std::map<std::string, int>& counts) {
    std::vector<std::pair<std::string, int>> list(counts.begin(), counts.end());
    // The sort is stable, so names with equal counts stay in the map's alphabetical order. With
    // ten names, eight are written and " and 2 more" follows.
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
    // A string shorter than the prefix compares unequal, so short lines need no length check
    // first.
    return s.compare(0, std::char_traits<char>::length(prefix), prefix) == 0;
}

std::string trimmed(const std::string& s) {
    const size_t a = s.find_first_not_of(' ');
    // For blanks alone the result is empty; going on with npos as the start would make substr
    // throw.
    if (a == std::string::npos) return {};
    return s.substr(a, s.find_last_not_of(' ') - a + 1);
}

}  // namespace

StructureScan scan_structure_file(const std::string& file_name) {
    struct stat st {};
    // The type is checked before opening because a pipe gives its bytes only once: reading it here
    // would take them from the structure reader.
    if (stat(file_name.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return {};
    std::ifstream in(file_name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return scan_structure_text(text.str());
}

StructureScan scan_structure_text(const std::string& text) {
    StructureScan scan;
    std::istringstream in(text);
    // Collects the line numbers (from 1) of every serial, since which serials repeat is known only
    // at the end of the text.
    std::map<int, std::vector<long long>> model_lines;
    long long line_no = 0;
    for (std::string line; std::getline(in, line);) {
        ++line_no;
        if (starts_with(line, "MODEL")) {
            // The serial as the reader takes it: the number after the word.
            std::istringstream words(line.substr(5));
            int serial = 0;
            if (words >> serial) model_lines[serial].push_back(line_no);
        } else if (starts_with(line, "ATOM")) {
            ++scan.atom_lines;
        } else if (starts_with(line, "HETATM")) {
            // The residue name is the fourth word, or columns 18-20 when the
            // serial number runs into the record name.
            std::istringstream words(line);
            // "HETATM 1407  O   HOH A" gives w[0] = "HETATM" and w[3] = "HOH". In "HETATM10234  O
            // HOH A" the first word is "HETATM10234", so the words are shifted by one and the
            // columns are used instead.
            std::string w[4];
            for (auto& x : w) words >> x;
            std::string residue = w[0] == "HETATM"   ? w[3]
                                  : line.size() > 17 ? trimmed(line.substr(17, 3))
                                                     : std::string();
            // A record without a residue name counts under "?", so the sum over the map is still
            // the number of HETATM lines.
            ++scan.hetatm[residue.empty() ? "?" : residue];
        }
    }
    for (auto& [serial, lines] : model_lines)
        if (lines.size() > 1) scan.repeated_models.emplace(serial, std::move(lines));
    return scan;
}

void note_structure_scan(const std::string& file_name, const StructureScan& scan,
                         Diagnostics& notes) {
    if (!scan.hetatm.empty()) {
        int n = 0;
        for (const auto& [name, count] : scan.hetatm) n += count;
        notes.note(
            format("%s: %d HETATM record%s skipped (", file_name.c_str(), n, n == 1 ? "" : "s") +
                name_counts(scan.hetatm) +
                "): HETATM records (ligands, ions, waters) are never read",
            DiagnosticCode::hetatm_skipped, DiagnosticSubject::at(file_name));
    }
    for (const auto& [serial, lines] : scan.repeated_models) {
        std::string where;
        for (size_t i = 0; i < lines.size() && i < 4; ++i)
            where += (i == 0                  ? ""
                      : i + 1 == lines.size() ? " and "
                                              : ", ") +
                     std::to_string(lines[i]);
        if (lines.size() > 4) where += format(" and %zu more", lines.size() - 4);
        notes.note(format("%s: MODEL %d stands on %zu MODEL lines (lines %s); their records "
                          "are read as one model",
                          file_name.c_str(), serial, lines.size(), where.c_str()),
                   DiagnosticCode::model_serial_repeated, DiagnosticSubject::at(file_name));
    }
    // Only a note: exactly max_structure_atoms records pass without one, and the scan goes on to
    // no error here.
    if (scan.atom_lines > max_structure_atoms)
        notes.note(format("%s holds %lld ATOM records; a run reads at most %d atoms",
                          file_name.c_str(), scan.atom_lines, max_structure_atoms),
                   DiagnosticCode::atom_capacity, DiagnosticSubject::at(file_name));
}

void note_unknown_names(const std::string& file_name, const Diagnostics& diagnostics,
                        std::size_t first, Diagnostics& notes, int nonfinite) {
    std::map<std::string, int> atoms, residues;
    int left_out = 0;
    const auto& entries = diagnostics.entries();
    // Entries before `first` belong to earlier work and are not counted. The loop ends before the
    // first note is added, so the reference to the entries is not used while `notes` grows.
    for (std::size_t i = first; i < entries.size(); ++i) {
        const Diagnostic& d = entries[i];
        if (d.code == DiagnosticCode::unknown_atom_name)
            ++atoms[d.subject.name];
        else if (d.code == DiagnosticCode::unknown_residue_name)
            ++residues[d.subject.name];
        else if (d.code == DiagnosticCode::record_left_out)
            ++left_out;
    }
    if (nonfinite > 0)
        notes.note(format("%s: %d record%s left out for coordinates that are not finite numbers "
                          "(nan or inf)",
                          file_name.c_str(), nonfinite, nonfinite == 1 ? "" : "s"),
                   DiagnosticCode::nonfinite_coordinates, DiagnosticSubject::at(file_name));
    // Records with non-finite coordinates have their own note above and must not be counted twice:
    // of 5 left-out records with `nonfinite` 2, this note reports 3. At 0 or below it is dropped,
    // together with the name lists.
    left_out -= nonfinite;
    if (left_out > 0) {
        std::string what;
        if (!atoms.empty()) what += "; unknown atom names " + name_counts(atoms);
        if (!residues.empty()) what += "; unknown residue names " + name_counts(residues);
        if (what.empty()) what = "; they do not read as ATOM records";
        notes.note(format("%s: %d record%s left out", file_name.c_str(), left_out,
                          left_out == 1 ? "" : "s") +
                       what,
                   DiagnosticCode::records_left_out, DiagnosticSubject::at(file_name));
    }
}

void note_identical_chains(const std::string& file_name, const Atoms& atoms, Diagnostics& notes) {
    // Each chain's residues in file order as (number, residue type).
    std::vector<char> order;
    // Chains are keyed by their letter, so a chain that is interrupted by another one continues
    // its own list. `order` keeps the sequence of first appearance, which the map would lose.
    std::map<char, std::vector<std::pair<int, int>>> residues;
    for (int i = 1; i <= atoms.n(); ++i) {
        const char c = atoms.chain[i];
        if (c == ' ') continue;
        auto [it, added] = residues.try_emplace(c);
        if (added) order.push_back(c);
        const std::pair<int, int> residue{atoms.res_nr[i], atoms.aa[i]};
        // Successive atoms of one residue add a single entry; only a change of number or type
        // starts the next.
        if (it->second.empty() || it->second.back() != residue) it->second.push_back(residue);
    }
    std::set<char> grouped;
    for (std::size_t a = 0; a < order.size(); ++a) {
        // A chain already listed as a partner is not reported again. Chains of fewer than two
        // residues are passed over, as a single equal residue says little about a copy.
        if (grouped.count(order[a]) || residues[order[a]].size() < 2) continue;
        std::string same(1, order[a]);
        // Equality needs the same length, order, numbers and types. With A equal to C and B equal
        // to D, the result is two notes, "A, C" and "B, D".
        for (std::size_t b = a + 1; b < order.size(); ++b)
            if (residues[order[b]] == residues[order[a]]) {
                same += std::string(", ") + order[b];
                grouped.insert(order[b]);
            }
        if (same.size() == 1) continue;
        notes.note(format("%s: chains %s hold the same residues (sequence and numbers) and are "
                          "read together as one molecule; if they are conformers or copies "
                          "rather than one complex, choose one with --chain=%c",
                          file_name.c_str(), same.c_str(), order[a]),
                   DiagnosticCode::identical_chains, DiagnosticSubject::at(file_name));
    }
}

void note_unreadable_file(const std::string& file_name, Diagnostics& notes) {
    struct stat st {};
    std::string why;
    // The branches below read the errno of this call, so no other call may come between them. A
    // cause without a branch leaves `why` empty and adds no note.
    if (stat(file_name.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode))
            why =
                " is a folder, not a structure file (--batch FOLDER runs the structures in a "
                "folder)";
        else if (access(file_name.c_str(), R_OK) != 0)
            why = ": no permission to read it";
    } else if (errno == ELOOP) {
        why = ": its symbolic links form a loop";
    } else if (errno == EACCES) {
        why = ": no permission to reach it";
    } else if (errno == ENOTDIR) {
        // stat follows links and reports ENOENT both for a missing file and for a link to nothing.
        // lstat looks at the link itself and tells the two apart; a plainly missing file gets no
        // note.
        why = ": a part of its path is a file, not a folder";
    } else if (errno == ENOENT && lstat(file_name.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        why = " is a symbolic link to a file that does not exist";
    }
    if (!why.empty())
        notes.note(file_name + why, DiagnosticCode::unreadable_file,
                   DiagnosticSubject::at(file_name));
}

}  // namespace kavo

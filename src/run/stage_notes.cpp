/*
 * Composes the messages that tell a user which couplings get no vector or residue, which limit a
 * setup reaches, or why a fit is absent. Each function tests its own condition, returns silently
 * when it does not hold, and otherwise passes one note with a DiagnosticCode to the Diagnostics it
 * is given. None of them keeps state or changes the records, so what follows a note is up to the
 * caller. Atom and coupling records are read from index 1.
 */
#include "run/stage_notes.h"

#include <cmath>
#include <set>

#include "comparison/svd_fit.h"
#include "core/error.h"
#include "input/name_tables.h"
#include "simulation/medium.h"
#include "simulation/orientations.h"

namespace kavo {

void note_no_hydrogens(const std::string& file_name, const Atoms& atoms, const Couplings& couplings,
                       Diagnostics& notes) {
    // A single atom type above max_heavy_atom_type counts as a hydrogen and silences the note.
    for (int i = 1; i <= atoms.n(); ++i)
        if (atoms.atom[i] > max_heavy_atom_type) return;
    int need = 0;
    for (int k = 1; k <= couplings.n(); ++k) {
        // These types are the ones counted as pairs with a hydrogen; if the set has none of them,
        // the missing hydrogens cost nothing and no note follows.
        const int type = couplings.dcmax[k];
        if (type == 0 || type == 1 || type == 4) ++need;
    }
    if (need == 0) return;
    notes.note(format("%s has no hydrogen atoms, so the %d coupling%s to a hydrogen (N-H, CA-HA, "
                      "C'-HN) %s no bond vector; ",
                      file_name.c_str(), need, need == 1 ? "" : "s", need == 1 ? "has" : "have") +
                   "--add-hydrogens builds the backbone H and HA, or use a structure that has them",
               DiagnosticCode::no_hydrogens, DiagnosticSubject::at(file_name));
}

void note_couplings_without_residue(const std::string& file_name, const Couplings& couplings,
                                    const Atoms& atoms, Diagnostics& diagnostics) {
    // Slot 0 holds no record; taken into the set, its value would pass for a residue that is
    // present.
    const std::set<int> present(atoms.res_nr.begin() + 1, atoms.res_nr.end());
    std::set<int> absent;
    int n = 0;
    for (int k = 1; k <= couplings.n(); ++k)
        if (!present.count(couplings.residue[k])) {
            // Residues are kept once but couplings counted one by one: three couplings of residue
            // 7 and one of residue 9 read "4 couplings" and "(7, 9)".
            absent.insert(couplings.residue[k]);
            ++n;
        }
    if (n == 0) return;
    std::string list;
    int shown = 0;
    for (int r : absent) {
        // At most eight residues are listed, in ascending order; a ninth ends the list with ",
        // ...".
        if (shown++ == 8) {
            list += ", ...";
            break;
        }
        list += (list.empty() ? "" : ", ") + std::to_string(r);
    }
    diagnostics.note(format("%s: %d coupling%s of residues not in the structure (%s)",
                            file_name.c_str(), n, n == 1 ? "" : "s", list.c_str()) +
                         "; check that both files number the residues alike",
                     DiagnosticCode::couplings_without_residue, DiagnosticSubject::at(file_name));
}

void note_orientation_limit(const EffectiveSettings& s, Diagnostics& diagnostics) {
    if (s.dig_theta < 1 || s.dig_phi < 1 || s.dig_psi < 1) return;
    std::string requested;
    // Above a million theta steps the sum is not run, and the message gives only a lower bound.
    if (s.dig_theta > 1000000) {
        requested = "more than " + std::to_string(max_orientations - 1);
    } else {
        // The set's count, without the reader's stop at the limit.
        const double inc = 180.0 / s.dig_theta;
        // Summed as a double, since the products can pass the range of an int.
        double total = 0.0;
        for (int i = 0; i < s.dig_theta; ++i) {
            // Theta is taken mid-step, so no ring falls on a pole: dig_theta 4 gives 22.5, 67.5,
            // 112.5 and 157.5 degrees. The sine thins out the phi steps towards the poles.
            const double theta = i * inc + inc / 2.0;
            const int steps = phi_step_count(s.dig_phi * std::sin(theta * pi_simulation / 180.0));
            if (steps > 0) total += static_cast<double>(steps) * s.dig_psi;
        }
        // A total equal to max_orientations is already too many, hence the "- 1" in the texts.
        if (total < max_orientations) return;
        requested = format("%.0f", total);
    }
    diagnostics.note(format("DIGIT_BETA: %d, DIGIT_ALPHA: %d, DIGIT_GAMMA: %d ask for ",
                            s.dig_theta, s.dig_phi, s.dig_psi) +
                         requested +
                         format(" orientations; the limit is %d: lower them", max_orientations - 1),
                     DiagnosticCode::orientation_limit);
}

void note_obstacle_limit(const EffectiveSettings& s, double min_length, double max_length,
                         Diagnostics& diagnostics) {
    const double steps = (max_length - min_length) / s.grid_spacing;
    // A NaN fails this comparison and so reaches the finite test below; with the condition turned
    // round it would pass unnoticed.
    if (steps < static_cast<double>(max_obstacle_positions)) return;
    if (!std::isfinite(steps)) {
        diagnostics.note("the molecule's extent is not a finite number: check its coordinates",
                         DiagnosticCode::extent_not_finite);
        return;
    }
    // At a spacing of exactly extent / max_obstacle_positions the step count still reaches the
    // limit, so the text asks for a larger one.
    diagnostics.note(
        format("the molecule spans %.1f A from its nearest to its farthest atom "
               "(radii included), which at GRID_SPACING: %g asks for %.0f obstacle "
               "positions; the limit is %d: make GRID_SPACING larger than %g",
               max_length - min_length, s.grid_spacing, std::floor(steps), max_obstacle_positions,
               (max_length - min_length) / max_obstacle_positions),
        DiagnosticCode::obstacle_limit);
}

void note_no_shape(const Atoms& model, Diagnostics& notes) {
    const int n = model.n();
    // The count alone decides; positions are not looked at.
    if (n >= 3) return;
    notes.note(format("the steric model holds %d atom%s: no shape a medium could align, so its "
                      "alignment tensor is zero and Da and R mean nothing",
                      n, n == 1 ? "" : "s"),
               DiagnosticCode::no_shape);
}

void note_svd_skipped(int usable_couplings, Diagnostics& diagnostics) {
    // The 5 here and the 6 in the text state one threshold and must change together.
    if (usable_couplings > 5) return;
    diagnostics.note(format("no SVD fit: the fit needs at least 6 measured couplings with a bond "
                            "vector, and there %s %d",
                            usable_couplings == 1 ? "is" : "are", usable_couplings),
                     DiagnosticCode::svd_skipped);
}

void note_no_uncertainty(int replicas, bool fitted, Diagnostics& diagnostics) {
    // Zero or negative replicas mean that no uncertainty was asked for.
    if (replicas <= 0 || fitted) return;
    diagnostics.note("--errors: no SVD fit in this run (it needs at least " +
                         std::to_string(min_svd_couplings) +
                         " measured couplings with a vector), so no uncertainty",
                     DiagnosticCode::no_uncertainty);
}

}  // namespace kavo

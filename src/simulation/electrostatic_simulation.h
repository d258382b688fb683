// The steric simulation with an electrostatic Boltzmann weight on every
// allowed pair of orientation and position (ELECTROSTATIC: 1).
//
// Reading of the steric model that this generalises. The steric result is
//   sum over positions j of (N_j / O) (S_j - B) [x shell weight] / divisor,
// which equals the sum over allowed pairs of (S_i - B) / O: a pair counts 1,
// a collision 0, and a position where every orientation fits adds exactly
// nothing, which is why positions beyond the list need no evaluation. Here a
// pair counts w = exp(-U/kT) instead of 1 (collisions still 0):
//   - listed positions: N_j becomes W_j = sum of w over the allowed
//     orientations, S_j the w-weighted mean; the same formulas follow.
//   - beyond the list the weight is not 1, so positions are added one spacing
//     at a time for as long as some orientation's |w - 1| exceeds 1e-4; the
//     first position where none does, and all beyond it, are free as in the
//     steric model. Never beyond the cell (bicelle: the positions that the
//     density scaling adds; phage: the cell radius).
//   - divisor: the bicelle divisor counts positions by their fraction of
//     allowed orientations, so the added positions count W_j / O in place of
//     1 (and the total is truncated as the steric count is); the phage
//     divisor counts every position of the cell whether blocked or not, so
//     it stays the cell's count.
//   - the rim of a bicelle carries the bilayer's surface charge (as a rod of
//     charge 2 pi a sigma) on its listed positions only: the steric model has
//     no cell around the rim.
// With w = 1 everywhere (no medium charge, or no protein charge) every sum
// is the steric one bit for bit, and the run takes the steric simulation.
#pragma once

#include <string>
#include <vector>

#include "core/diagnostics.h"
#include "core/parallel.h"
#include "core/records.h"
#include "core/settings.h"
#include "simulation/electrostatics.h"
#include "simulation/medium.h"
#include "simulation/orientations.h"

namespace kavo {

// What the weighted run found, for the note on standard error.
struct ElectrostaticSummary {
    double debye_length = 0.0;   // Angstrom
    double medium_charge = 0.0;  // e/nm (phage) or e/nm^2 (bicelle)
    int added_positions = 0;     // positions beyond the list that were weighted
    // Near the medium (the listed positions and those added beyond them,
    // each by its volume): the weighted partition function over the steric
    // one, how much the charges draw the protein there (> 1) or keep it away
    // (< 1). The bilayer's for a bicelle with rim.
    double partition_ratio = 1.0;
    // Of the allowed pairs at the listed (contact) positions, the share that
    // carries the weight: (sum w)^2 / (sum w^2) / pairs, 1 when every pair
    // weighs the same.
    double effective_share = 1.0;
    long long contact_pairs = 0;  // allowed pairs at the listed positions
};

// As simulate_alignment3 (also in its use of the pool: the same result for
// any number of threads), with `charges` in the same centred frame as x/y/z.
void simulate_alignment_electrostatic(const EffectiveSettings& settings, int no_atoms,
                                      int no_add_orient, int no_add_ph_orient,
                                      const std::vector<double>& x, const std::vector<double>& y,
                                      const std::vector<double>& z, const MediumModel& model,
                                      const Orientations& orient, const Saupe& saupe_dev,
                                      const std::vector<PointCharge>& charges, Saupe& saupe_weight,
                                      ElectrostaticSummary* summary = nullptr,
                                      ThreadPool* pool = nullptr);

// U/kT of the charges with the molecule in orientation i at position j of
// the run's medium (bilayer face or phage rod; j beyond the list continues it).
double pair_energy(const EffectiveSettings& settings, const MediumModel& model, int no_add_orient,
                   const Orientations& orient, const std::vector<PointCharge>& charges, int i,
                   int j);

// U/kT of orientation i at positions first..first+count-1, all at once as
// the run computes them (lanes: several positions per instruction where the
// processor allows, the rearranged tables, and the far field from
// far_field_start on), or without lanes one pair at a time from the
// potential's table as it is made, to the cell's end; both give the same
// bits before the far field.
std::vector<double> stage_energies(const EffectiveSettings& settings, const MediumModel& model,
                                   int no_add_orient, const Orientations& orient,
                                   const std::vector<PointCharge>& charges, int i, int first,
                                   int count, bool lanes = true);

// The first position of the run's medium (as in stage_energies) whose U
// comes from the far field, not the table; INT_MAX when none does.
int far_field_start(const EffectiveSettings& settings, const MediumModel& model, int no_add_orient,
                    const std::vector<PointCharge>& charges);

// Text of the note on standard error: net charge, Debye length, medium charge.
std::string electrostatic_note(const EffectiveSettings& settings, const ProteinCharges& charges,
                               const ElectrostaticSummary& summary);

// Limits of the regime the weighting is made for (docs/electrostatics.md):
// enriched near the medium by more than this factor, the protein sticks to it;
inline constexpr double enrichment_limit = 2.0;
// below this effective share, a few orientations carry the weight;
inline constexpr double few_orientations_share = 0.10;
// above it the weighting is weak (the weights barely differ).
inline constexpr double weak_weighting_share = 0.80;

// The "charged medium: ..." notes of a run at the edge of that regime (none
// inside it): strong enrichment, few orientations carrying the weight, and a
// net charge of the medium's sign under a weak weighting.
std::vector<CodedNote> charged_medium_notes(const ProteinCharges& charges,
                                            const ElectrostaticSummary& summary);

// Boltzmann weight above which a position beyond the list still counts.
inline constexpr double weight_tolerance = 1e-4;

}  // namespace kavo

/*
 * Sums the Boltzmann weights of a charged protein beside a charged medium and turns them into an
 * order vector on the steric scale. The charges are filtered and the orientations turned into rows
 * once; then each obstacle, bilayer face or rod, gets its own Stage, has its listed positions
 * summed, is extended by added positions where it may be, and is reduced to one vector. That order
 * matters, because the contact counts cover the listed positions alone and the totals the added
 * ones too. The remaining functions probe energies through the same kind of Stage and put the
 * summary into words.
 */
#include "simulation/electrostatic_simulation.h"

#include <cmath>
#include <limits>
#include <vector>

#include "core/error.h"
#include "core/fatal_texts.h"
#include "core/file.h"
#include "simulation/electrostatic_lookups.h"
#include "simulation/electrostatic_stage.h"
#include "simulation/simulate.h"
#include "simulation/simulate_stages.h"
#include "simulation/turn.h"
#include "simulation/weighted_sums.h"

namespace kavo {

using namespace electrostatic;

namespace {

// Charges with a non-finite position carry nothing.
std::vector<PointCharge> usable_charges(const std::vector<PointCharge>& charges_in) {
    // Zero charges go too, so an empty result means that no energy can arise, and the caller then
    // takes the steric run. The order of the rest is kept, since it fixes the order in which their
    // terms are added.
    std::vector<PointCharge> charges;
    for (const auto& c : charges_in)
        if (std::isfinite(c.x) && std::isfinite(c.y) && std::isfinite(c.z) && c.q != 0.0)
            charges.push_back(c);
    return charges;
}

RowList orientation_rows(const Orientations& orient, ThreadPool* pool) {
    // Orientations count from 1 as in eulerangle, so the list is one entry longer and entry 0 is a
    // placeholder. Each task writes only its own entry, so the result does not depend on the
    // number of threads.
    RowList rows(static_cast<size_t>(orient.n()) + 1);
    rows[0] = Rows{};
    parallel_for(pool, static_cast<size_t>(orient.n()), 256, [&](size_t k, int) {
        rows[k + 1] = rows_of(dreh_matrix(orient.eulerangle[k + 1]));
    });
    return rows;
}

// One obstacle's weighted order vector and what its divisor needs.
struct WeightedPart {
    // Zero from the start, so an obstacle that is not run hands on a defined vector and zero
    // counts.
    Saupe weight{};
    int ok_positions = 0;  // listed positions that allow at least one orientation
    int added = 0;         // positions added beyond the list
    double total = 0.0;    // bilayer: sum of every weight
    // With 100 orientations, a position at 1.5 rod radii where 40 are allowed and their weights
    // sum to 60 adds (60 - 40) / 100 * 1.5 = 0.3. The sum turns negative where the charges push
    // the protein away.
    double excess = 0.0;   // rod: the weights' excess over the steric count, in rod radii
    // Listed positions: sum of w, of w squared, allowed pairs.
    double contact_w = 0.0, contact_w2 = 0.0;
    long long contact_pairs = 0;
    // Listed and added positions, each by its volume (rod: its distance
    // from the axis): the weighted and the steric partition function there.
    double near_w = 0.0, near_steric = 0.0;
};

// A shell around the rod grows in volume with its distance from the axis, so each position is
// scaled by that distance; the slabs along a bilayer are all alike and take 1. Constant factors
// are left out because only the ratio of the two sums is used. Call it after added_stage, or the
// added positions are missed.
void count_near(const WeightedSums& sums, const Stage& st, bool rod, WeightedPart& part) {
    for (size_t k = 0; k < sums.w.size(); ++k) {
        const double g = rod ? position_of(st, static_cast<int>(k)) : 1.0;
        part.near_w += sums.w[k] * g;
        part.near_steric += sums.allowed[k] * g;
    }
}

// Stops at the last listed position even if sums is longer, so that the effective share describes
// contact alone.
void count_contact(const WeightedSums& sums, int last, WeightedPart& part) {
    for (int j = 0; j <= last; ++j) {
        const auto k = static_cast<size_t>(j);
        part.contact_w += sums.w[k];
        part.contact_w2 += sums.w2[k];
        part.contact_pairs += sums.allowed[k];
    }
}

// What both obstacles share: the run's input in the centred frame.
struct WeightedRun {
    // Everything but the two counts is a reference or a pointer, so a run must not outlive the
    // caller's variables, among them the local charges and rows.
    const EffectiveSettings& settings;
    int no_atoms, no_add_orient;
    const std::vector<double>&x, &y, &z;
    const MediumModel& model;
    const Orientations& orient;
    const Saupe& saupe_dev;
    const std::vector<PointCharge>& charges;
    const RowList& rows;
    ThreadPool* pool;
};

// A position with one allowed orientation counts as much as one with all of them. Only
// bicelle_with_rim is given these counts.
int usable_positions(const WeightedSums& sums, int last) {
    int n = 0;
    for (int j = 0; j <= last; ++j)
        if (sums.allowed[static_cast<size_t>(j)] != 0) ++n;
    return n;
}

// The listed positions 0..last of one obstacle summed, with their contact
// counts.
WeightedPart listed_part(const WeightedRun& r, const Stage& st, int last, WeightedSums& sums) {
    // last is an index, so there are last + 1 listed positions.
    sums.resize(static_cast<size_t>(last) + 1);
    listed_stage(st, r.settings, r.no_atoms, r.x, r.y, r.z, r.orient, r.rows, r.charges, sums,
                 r.pool);
    WeightedPart part;
    part.ok_positions = usable_positions(sums, last);
    count_contact(sums, last, part);
    return part;
}

WeightedPart bilayer_weights(const WeightedRun& r, int t_pts) {
    const Stage st = make_stage(r.settings, r.model, false, r.no_add_orient, r.charges);
    WeightedSums sums;
    WeightedPart part = listed_part(r, st, t_pts, sums);
    // Needs the listed sums in place, as it continues them outwards. The total below is taken
    // after it because weighted_divisor expects the added positions to be included.
    part.added = added_stage(st, r.orient, r.rows, r.charges, sums, r.pool);
    for (double w : sums.w) part.total += w;
    count_near(sums, st, false, part);
    part.weight = reduce(st, sums, r.orient.n(), r.saupe_dev);
    return part;
}

WeightedPart rod_weights(const WeightedRun& r, int no_pt_ph, bool phage) {
    const int o_pts = r.orient.n();
    const Stage st = make_stage(r.settings, r.model, true, r.no_add_orient, r.charges);
    WeightedSums sums;
    WeightedPart part = listed_part(r, st, no_pt_ph, sums);
    // The rim of a bicelle has no cell around it, so it keeps to its listed positions and its
    // added count stays 0.
    if (phage) part.added = added_stage(st, r.orient, r.rows, r.charges, sums, r.pool);
    // The phage divisor counts every pair of the cell once; an allowed
    // pair now counts w, so the divisor grows by its excess w - 1.
    for (size_t k = 0; k < sums.w.size(); ++k)
        part.excess +=
            ((sums.w[k] - sums.allowed[k]) / o_pts * position_of(st, static_cast<int>(k))) /
            r.settings.max_obs_dim;
    count_near(sums, st, true, part);
    part.weight = reduce(st, sums, o_pts, r.saupe_dev);
    return part;
}

// The steric divisors with every allowed pair counted by its weight.
double weighted_divisor(bool phage, int o_pts, int no_add_orient, int no_add_ph_orient,
                        const WeightedPart& bilayer, const WeightedPart& rod) {
    double add_pts = 0.0;
    if (phage) {
        // The steric cell count must be positive by itself, before the excess is added; a large
        // excess must not hide a cell that is too small.
        if (no_add_ph_orient <= 0) nerror(fatal_text::too_dense);
        add_pts = static_cast<double>(no_add_ph_orient) + rod.excess;
    } else {
        // Dividing by the number of orientations turns the weights into positions: a position
        // where every orientation is allowed with weight 1 counts as exactly 1.
        const double listed = bilayer.total / o_pts;
        // Written as a negated comparison so that NaN fails as well. The limit also keeps the
        // conversion to long long below within range.
        if (!(listed < 9e15)) nerror(fatal_text::too_strong);
        // The added positions are already in listed by their weights, so they are taken out of
        // no_add_orient to avoid counting them twice. With listed = 12.7, no_add_orient = 30 and 4
        // added positions, n = 12 + 30 - 4 = 38.
        const long long n = static_cast<long long>(listed) + no_add_orient - bilayer.added;
        if (n <= 0) nerror(fatal_text::too_dense);
        add_pts = static_cast<double>(n);
    }
    // Catches what the branches let through: a phage excess so negative that the sum is no longer
    // positive, an infinite one, or NaN.
    if (!(add_pts > 0.0 && add_pts < std::numeric_limits<double>::infinity()))
        nerror(fatal_text::too_strong);
    return add_pts;
}

}  // namespace

void simulate_alignment_electrostatic(const EffectiveSettings& settings, int no_atoms,
                                      int no_add_orient, int no_add_ph_orient,
                                      const std::vector<double>& x, const std::vector<double>& y,
                                      const std::vector<double>& z, const MediumModel& model,
                                      const Orientations& orient, const Saupe& saupe_dev,
                                      const std::vector<PointCharge>& charges_in,
                                      Saupe& saupe_weight, ElectrostaticSummary* summary,
                                      ThreadPool* pool) {
    const auto plan = simulation_plan(settings, model, orient);
    // Without a plan, saupe_weight and the summary stay as the caller passed them.
    if (!plan) return;
    const bool bicelle = plan->bicelle, phage = plan->phage, rim = plan->rim;
    const std::vector<PointCharge> charges = usable_charges(charges_in);
    if (medium_charge(settings) == 0.0 || charges.empty()) {
        // Every weight is exactly 1 and every sum the steric one: the steric run.
        simulate_alignment3(settings, no_atoms, no_add_orient, no_add_ph_orient, x, y, z, model,
                            orient, saupe_dev, saupe_weight, pool);
        // The ratio, the share and the pair count are not written here. The zero medium charge or
        // the default pair count of 0 then keeps charged_medium_notes silent.
        if (summary) {
            summary->debye_length = debye_length(settings.ionic_strength, settings.temperature);
            summary->medium_charge = medium_charge(settings);
            summary->added_positions = 0;
        }
        return;
    }
    const RowList rows = orientation_rows(orient, pool);
    const WeightedRun run{settings, no_atoms, no_add_orient, x,       y,    z,
                          model,    orient,   saupe_dev,     charges, rows, pool};

    WeightedPart bilayer, rod;
    // t_pts and no_pt_ph are last indices, so 0 still means one position and a negative value
    // means none.
    if (bicelle && plan->t_pts >= 0) bilayer = bilayer_weights(run, plan->t_pts);
    if ((rim || phage) && plan->no_pt_ph >= 0) rod = rod_weights(run, plan->no_pt_ph, phage);

    Saupe result{};
    if (rim)
        result = bicelle_with_rim(settings, bilayer.weight, bilayer.ok_positions, rod.weight,
                                  rod.ok_positions);
    else
        result = bicelle ? bilayer.weight : rod.weight;
    // For a bicelle with rim the divisor comes from the bilayer alone; the rod's excess enters
    // only for phage.
    const double add_pts =
        weighted_divisor(phage, plan->o_pts, no_add_orient, no_add_ph_orient, bilayer, rod);
    for (size_t e = 0; e < 5; ++e) saupe_weight[e] = result[e] / (add_pts * settings.scale_down_ok);

    if (summary) {
        summary->debye_length = debye_length(settings.ionic_strength, settings.temperature);
        summary->medium_charge = medium_charge(settings);
        summary->added_positions = phage ? rod.added : bilayer.added;
        const WeightedPart& main = phage ? rod : bilayer;
        // With no allowed pair near the medium there is nothing to compare, and 1 stands for
        // neither drawn nor repelled.
        summary->partition_ratio = main.near_steric > 0.0 ? main.near_w / main.near_steric : 1.0;
        const double w = bilayer.contact_w + rod.contact_w;
        const double w2 = bilayer.contact_w2 + rod.contact_w2;
        summary->contact_pairs = bilayer.contact_pairs + rod.contact_pairs;
        // Two pairs of weights 1 and 3 give w = 4 and w2 = 10, so the share is 16 / 10 / 2 = 0.8.
        // Dividing before the second multiplication avoids forming w * w, which could overflow for
        // strong attraction.
        summary->effective_share = w2 > 0.0 && summary->contact_pairs > 0
                                       ? (w / w2) * w / static_cast<double>(summary->contact_pairs)
                                       : 1.0;
    }
}

double pair_energy(const EffectiveSettings& settings, const MediumModel& model, int no_add_orient,
                   const Orientations& orient, const std::vector<PointCharge>& charges, int i,
                   int j) {
    // The whole stage, table included, is built anew on every call, so use stage_energies for a
    // run of positions. As i indexes eulerangle directly, the first orientation is 1.
    const Stage st = make_stage(settings, model, settings.liquid_type == 2, no_add_orient, charges);
    TurnedCharges tc;
    tc.turn(rows_of(dreh_matrix(orient.eulerangle[static_cast<size_t>(i)])), charges);
    double u = 0.0;
    energies(st, tc, j, 1, &u);
    return u;
}

std::vector<double> stage_energies(const EffectiveSettings& settings, const MediumModel& model,
                                   int no_add_orient, const Orientations& orient,
                                   const std::vector<PointCharge>& charges, int i, int first,
                                   int count, bool lanes) {
    // lanes is also passed as the far-field switch: without it no far field is placed, and the
    // table then has to reach the last position that may be added.
    const Stage st =
        make_stage(settings, model, settings.liquid_type == 2, no_add_orient, charges, lanes);
    TurnedCharges tc;
    tc.turn(rows_of(dreh_matrix(orient.eulerangle[static_cast<size_t>(i)])), charges);
    // A negative count gives an empty result.
    std::vector<double> u(static_cast<size_t>(std::max(count, 0)));
    energies(st, tc, first, count, u.data(), 0, lanes);
    return u;
}

int far_field_start(const EffectiveSettings& settings, const MediumModel& model, int no_add_orient,
                    const std::vector<PointCharge>& charges) {
    return make_stage(settings, model, settings.liquid_type == 2, no_add_orient, charges).far_from;
}

std::string electrostatic_note(const EffectiveSettings& settings, const ProteinCharges& charges,
                               const ElectrostaticSummary& summary) {
    const char* unit = settings.liquid_type == 2 ? "e/nm" : "e/nm^2";
    return format(
        "electrostatics: net protein charge %.2f e at pH %.2f (%d titrating "
        "groups), Debye length %.2f A, medium charge %.4f %s, %d positions added "
        "beyond contact",
        charges.net, settings.ph, charges.groups, summary.debye_length, summary.medium_charge, unit,
        summary.added_positions);
}

std::vector<CodedNote> charged_medium_notes(const ProteinCharges& charges,
                                            const ElectrostaticSummary& summary) {
    std::vector<CodedNote> notes;
    // Without allowed contact pairs the ratio and the share may be mere defaults, so nothing is
    // judged from them.
    if (summary.medium_charge == 0.0 || summary.contact_pairs == 0) return notes;
    // The limits are strict: a ratio of exactly 2.0 gives no note.
    if (summary.partition_ratio > enrichment_limit)
        notes.push_back({DiagnosticCode::charged_medium_drawn,
                         format("charged medium: the protein is drawn to the medium: near it the "
                                "weighted partition "
                                "function is %.1f times the steric one (more than %.0f); the model "
                                "takes the protein "
                                "as free, so the magnitude is likely too large",
                                summary.partition_ratio, enrichment_limit)});
    if (summary.effective_share < few_orientations_share)
        notes.push_back(
            {DiagnosticCode::charged_medium_few_orientations,
             format(
                 "charged medium: a few orientations carry the weight: an effective %.1f %% of the "
                 "allowed orientations at contact (below %.0f %%); the tensor rests on them",
                 100.0 * summary.effective_share, 100.0 * few_orientations_share)});
    // The product is positive only when both charges have the same sign. This note and the
    // previous one exclude each other, as the share cannot be below 0.10 and above 0.80 at once.
    if (charges.net * summary.medium_charge > 0.0 && summary.effective_share > weak_weighting_share)
        notes.push_back(
            {DiagnosticCode::charged_medium_weak,
             format(
                 "charged medium: the net charge (%.2f e) has the sign of the medium's and the "
                 "weighting is weak (effective share %.0f %% of the orientations at contact, above "
                 "%.0f %%): the prediction stays close to the steric one",
                 charges.net, 100.0 * summary.effective_share, 100.0 * weak_weighting_share)});
    return notes;
}

}  // namespace kavo

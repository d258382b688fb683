// An ensemble of models predicted one by one with the same settings, and
// what the ensemble shows as a whole:
//   - the order matrix averaged over the models (they share the file's frame)
//     and its tensor analysis;
//   - with couplings: each coupling's prediction averaged over the models
//     (each model's own tensor with its own bond vectors), compared with the
//     measured one, and one tensor fitted by SVD to the design rows averaged
//     over the models (the fit's comparison averages its prediction likewise).
// A coupling without a bond vector in some model is left out of the ensemble
// sections. An ensemble of one model gives the numbers of the plain run.
//
// The averages come from sums carried member by member (EnsembleSums), so an
// ensemble too long to hold (the frames of a trajectory) is summed in chunks,
// and sums of parts (chunks, jobs) add up to the sums of the whole.
#pragma once

#include <optional>
#include <vector>

#include "core/diagnostics.h"
#include "core/progress.h"
#include "run/run.h"

namespace kavo {

struct EnsembleModel {
    int number = 0;  // the model's number in the file
    Atoms atoms;     // every atom read of it
};

struct EnsembleMember {
    int number = 0;
    RunResult result;
    Diagnostics diagnostics;  // what its run emitted, in order
};

struct EnsembleResult {
    std::vector<EnsembleMember> members;  // in the order of the input
    // The ensemble, shaped as one run for the report: settings, counts (the
    // atoms read of every model, the rest of the first model), saupe, tensor,
    // and with couplings comparison, svd_couplings and svd (with its
    // uncertainty when asked for).
    // couplings.has_vector marks the couplings with a vector in every model.
    RunResult ensemble;
};

class EnsembleObserver {
public:
    virtual ~EnsembleObserver() = default;
    // Each model once its run is done, in model order, before the next
    // model's result is passed (the command line prints its messages).
    virtual void model_done(const EnsembleMember& member) = 0;
    // The ensemble's figures are complete, its fit's uncertainty included;
    // only the closing note on a missing fit may follow.
    virtual void ensemble_done(const EnsembleResult&) {}
};

// `base` gives the settings, the couplings (with their file's name), the
// uncertainty request, the selection lists and the threads; its atoms are
// not used. The models run concurrently on base.threads threads, each
// simulation on one; results do not depend on it. The models' own messages
// stay in their members; the notes on the ensemble's couplings and fit go
// to `diagnostics`. A fatal condition of a model is thrown after the models
// before it were passed to the observer.
// `progress` counts the models as they finish.
EnsembleResult run_ensemble(const RunInput& base, std::vector<EnsembleModel> models,
                            Diagnostics& diagnostics, EnsembleObserver* observer = nullptr,
                            Progress* progress = nullptr);

// What the ensemble's averages need of its members, summed in member order.
// Per-coupling vectors are indexed as the coupling record (slot 0 unused) and
// empty without couplings.
struct EnsembleSums {
    long long members = 0;
    long long atoms_read = 0;
    Saupe saupe{};  // the members' order vectors
    // Of the first member: its sampling counts (the ensemble reports them) and
    // its couplings with their vectors (the fit's replicas resample them).
    RunCounts first_counts;
    Couplings first_couplings;
    std::vector<char> in_every;  // a bond vector in every member
    // Each member's prediction under its own tensor (as predicted, single
    // precision), the dipolar products of its unit bond vector, and the fit's
    // design row of each measured coupling (zeros for one not measured).
    std::vector<double> predicted;
    std::vector<DipolarProducts> products;
    std::vector<std::array<double, 5>> design;
};

// One more member, after those already summed; every member has the
// couplings of the first (the same file).
void add_member(EnsembleSums& sums, const RunResult& member);
// The members of `later` after those of `sums`.
void add_sums(EnsembleSums& sums, const EnsembleSums& later);

struct EnsembleAverages {
    // As EnsembleResult::ensemble; the fit's comparison predicts each coupling
    // from its dipolar products averaged over the members (the mean of the
    // members' predictions under the fitted tensor, before their rounding).
    RunResult ensemble;
    // With couplings: each coupling averaged over the members under the
    // averaged tensor (from the averaged products), against the measured ones.
    std::optional<Comparison> under_mean_tensor;
};

// The input of one member's run: base's settings, couplings, lists and
// preparation, no notes (the ensemble notes once).
RunInput member_input(const RunInput& base, int threads);

// Each coupling of `masked` with a vector predicted under `saupe` from its
// dipolar products averaged over the members.
Comparison under_averaged_products(const EnsembleSums& sums, const Couplings& masked,
                                   const Saupe& saupe);

// The ensemble's sections from its sums (at least one member). `base` as for
// run_ensemble; `first_atoms`, when given, names in a note the residues of
// couplings missing from it.
EnsembleAverages average_ensemble(const EnsembleSums& sums, const RunInput& base,
                                  const Atoms* first_atoms, Diagnostics& diagnostics);

}  // namespace kavo

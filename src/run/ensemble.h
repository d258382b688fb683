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
#pragma once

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

// The averaging steps on their own (members with their results).
Saupe mean_saupe(const std::vector<EnsembleMember>& members);
Comparison mean_comparison(const std::vector<Comparison>& per_model,
                           const std::vector<char>& in_every_model);

}  // namespace kavo

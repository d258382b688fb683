// The library entry point: one whole prediction as a value.
//
//   kavo::RunInput input;
//   input.settings = settings;       // as given: defaults, parameter-file keys
//   input.atoms = atoms;             // every atom read (reading_PDBfile)
//   input.couplings = couplings;     // optional: comparison and SVD fit
//   input.uncertainty.replicas = 100;  // optional: the fit's uncertainty
//   kavo::Diagnostics diagnostics;   // collects the stages' messages and notes
//   const kavo::RunResult r = kavo::run_prediction(input, diagnostics);
//   r.tensor.da_nh_hz, r.comparison->statistics->r, r.svd->fit.saupe, ...
//
// - RunInput.settings are the settings as the user gave them; the run makes
//   the effective settings itself (RunResult.settings; RunResult.given keeps
//   the given ones).
// - The bond vectors of the couplings come from every atom read, before the
//   selection; the selection lists come from RunInput.lists, or from
//   RunInput.ask_lists when set (the command line prompts there).
// - Every figure is a plain value in RunResult: the tensors with Da(NH) and
//   R, the comparison, the sign-convention check, the fit and its
//   uncertainty. The text report (report/text_report.h), JSON, plots and the
//   Python module only present them. Messages and notes of the stages go to
//   `diagnostics` as they happen, each after its stage's observer call.
// - A fatal condition throws kavo::Fatal with the program's exact text;
//   results of the stages finished before it were already passed to the
//   observer, which is how the command line keeps the sections printed
//   before a late failure.
// - Re-entrant: no global state. Concurrent predictions need only their own
//   RunInput, Diagnostics and observer; they give the same results as one
//   after the other.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>

#include "analysis/tensor_analysis.h"
#include "comparison/coupling_comparison.h"
#include "comparison/sign_convention.h"
#include "comparison/svd_fit.h"
#include "comparison/uncertainty.h"
#include "core/cancel.h"
#include "core/diagnostics.h"
#include "core/parallel.h"
#include "core/records.h"
#include "core/settings.h"
#include "input/hydrogens.h"
#include "run/set_analysis.h"
#include "selection/flexible_ends.h"
#include "selection/residue_selection.h"
#include "selection/select_atoms.h"
#include "simulation/electrostatic_simulation.h"
#include "simulation/electrostatics.h"
#include "simulation/medium.h"
#include "simulation/orientations.h"

namespace kavo {

// Steps on the structure as read, before every stage that uses its atoms;
// each one that runs leaves a note.
struct StructurePreparation {
    // Backbone H and HA built where the structure has none (input/hydrogens.h).
    bool add_hydrogens = false;
    // Residues of the steric and the charged model: those in `residues`
    // (every residue when empty) less those in `exclude_residues`. The
    // couplings of every residue are still compared.
    std::vector<ResidueRange> residues, exclude_residues;
    // Leave the flexible chain ends out of the model (without it, a note
    // names them). The measure: `flexibility` when the file gives one (the
    // spread of its models, a predictor's confidence), else the burial.
    bool trim_flexible = false;
    std::optional<ResidueMeasure> flexibility;
};

// The fit's uncertainty: Monte Carlo and bootstrap replicas of the SVD fit.
struct UncertaintyRequest {
    int replicas = 0;  // per method; 0: none
    std::uint64_t seed = default_replica_seed;
};

// A further medium: couplings measured in another medium on the same
// structure, compared and fitted on their own.
struct MediumInput {
    Couplings couplings;
    std::string file;  // as the notes name it
    bool flipped_15n = false;
};

struct RunInput {
    Settings settings;                   // as given (see above)
    Atoms atoms;                         // every atom read, positions 1..n
    std::optional<Couplings> couplings;  // measured couplings; vectors are filled by the run
    std::string structure_file;          // as the notes name it
    // The file of the couplings, as the notes on them name it, and whether
    // they were negated as read (--flip-15n), which the sign note tells.
    std::string couplings_file;
    bool flipped_15n = false;
    UncertaintyRequest uncertainty;  // with couplings and a fit only
    // Where the replicas' progress bar is drawn; nullptr: nowhere.
    std::FILE* progress = nullptr;
    // false: no notes on the couplings, the fit and the limits (an ensemble's
    // members, whose ensemble notes them once).
    bool notes = true;
    SelectionLists lists;  // SELECT_FLAG 1, 2, 12
    // When set, called once just before the selection (only for SELECT_FLAG
    // 1, 2, 12) instead of taking `lists`.
    std::function<SelectionLists(const EffectiveSettings&)> ask_lists;
    // Threads of the steric simulation (results do not depend on it);
    // below 1 counts as 1.
    int threads = 1;
    // Looked at between the chunks of the run's loops: once requested, the
    // run ends with Cancelled (core/cancel.h). nullptr: never.
    const Cancellation* cancel = nullptr;
    StructurePreparation prepare;
    // Beyond the plain fit, for the couplings and each further medium.
    FitRequest fitting;
    // Couplings of further media (the first medium is `couplings`).
    std::vector<MediumInput> more_media;
};

// The counts a user wants to know.
struct RunCounts {
    int atoms_read = 0;         // atom records stored by the reader
    int atoms_in_model = 0;     // atoms of the steric model (after the selection)
    int bilayer_positions = 0;  // rows of the bilayer obstacle list (0 for phage)
    int rod_positions = 0;      // rows of the rod list (phage, bicelle rim)
    int orientations = 0;       // orientations sampled
    int no_free_orient = 0;     // free bilayer positions beyond the list
    int no_ph_free_orient = 0;  // free rod positions (density-weighted cell)
};

// The molecule frame: centre of the model atoms and their extreme distances.
struct MoleculeFrame {
    double centre[3]{};
    double max_radius = 0.0, min_radius = 0.0;
};

// What the run finds for a further medium, as for the first one.
struct MediumResult {
    std::string file;
    Couplings couplings;                   // with bond vectors
    std::optional<Comparison> comparison;  // of the predicted tensor (none without a simulation)
    std::optional<SignConventionCheck> sign_convention;
    int svd_couplings = 0;
    std::optional<FittedTensor> svd;
    SetAnalysis analysis;
};

struct RunResult {
    Settings given;              // the settings as given (RunInput.settings)
    EffectiveSettings settings;  // the settings the run used (effective_settings)
    Couplings couplings;         // with bond vectors; empty without couplings
    Atoms model;                 // the steric model, centred
    MoleculeFrame frame;
    RunCounts counts;
    Saupe saupe_dev{};                     // isotropy residue of the orientation set
    Saupe saupe{};                         // simulated order vector (times the order parameter)
    TensorAnalysis tensor;                 // of saupe
    std::optional<Comparison> comparison;  // with couplings only
    // Whether the 15N couplings look negated, against the prediction (with
    // couplings only).
    std::optional<SignConventionCheck> sign_convention;
    int svd_couplings = 0;                 // measured couplings with a vector
    std::optional<FittedTensor> svd;       // when svd_couplings >= min_svd_couplings
    SetAnalysis analysis;                  // of the couplings (with couplings only)
    std::vector<MediumResult> more_media;  // RunInput.more_media in order
    // Every pair of the media's fits (0 the first medium, k the k-th further one).
    std::vector<TensorPair> media_pairs;
    // ELECTROSTATIC 1: the protein's charges and what the weighted run found.
    std::optional<ProteinCharges> charges;
    std::optional<ElectrostaticSummary> electrostatics;
    std::optional<HydrogensBuilt> hydrogens;  // with add_hydrogens
    std::optional<ModelResidues> residues;    // with a choice of residues
    FlexibleEnds flexible_ends;               // found, whether left out or not
};

// The moments a result becomes available, in run order.
enum class RunStage {
    couplings,            // couplings: bond vectors filled (with couplings only)
    frame,                // frame, counts.atoms_in_model: the medium comes next
    medium,               // counts of the obstacle positions: orientations next
    simulation,           // counts, saupe
    tensor,               // tensor
    comparison_rows,      // comparison: rows (statistics still to come)
    comparison,           // comparison->statistics
    svd_couplings,        // svd_couplings counted (with couplings only)
    svd_start,            // the fit begins (svd_couplings >= min_svd_couplings)
    svd_fit,              // svd->input, svd->fit
    svd_tensor,           // svd->tensor
    svd_comparison_rows,  // svd->comparison rows
    svd_comparison,       // svd->comparison statistics
    svd_uncertainty,      // svd->uncertainty (when asked for)
    analysis,             // analysis (with couplings)
    media,                // more_media and media_pairs (with further media)
};

// Told about each stage as soon as its part of the result is filled in.
class RunObserver {
public:
    virtual ~RunObserver() = default;
    virtual void stage_done(RunStage stage, const RunResult& so_far) = 0;
};

RunResult run_prediction(const RunInput& input, Diagnostics& diagnostics,
                         RunObserver* observer = nullptr);

// The uncertainty of a fitted tensor, as every run computes it: the replicas
// of f.input (gathered from `couplings`), each refitted by svd_fit, on the
// pool's threads; a bar on `progress` (nullptr: none) counts them.
FitUncertainty fitted_uncertainty(const FittedTensor& f, const Couplings& couplings,
                                  const UncertaintyRequest& request, ThreadPool* pool,
                                  std::FILE* progress);

// The steps of run_prediction on the couplings alone, for a tensor that does
// not come from the simulation. input.couplings must be given; the
// simulation's inputs (lists, ask_lists) are not used.
//   compare_tensor: the given tensor against the couplings (settings,
//     couplings, saupe, tensor, comparison and sign_convention filled);
//   fit_couplings: the SVD fit with its comparison and, when asked, its
//     uncertainty (settings, couplings, svd_couplings and svd filled).
RunResult compare_tensor(const Saupe& saupe, const RunInput& input, Diagnostics& diagnostics);
RunResult fit_couplings(const RunInput& input, Diagnostics& diagnostics);

// The simulation step of run_prediction on its own, for callers that look
// inside it (kernel tests, benchmarks): the molecule frame, the medium, the
// orientations and the density scaling of a steric model.
struct SimulationSetup {
    EffectiveSettings settings;
    Atoms atoms;  // the steric model, centred by prepare_simulation
    MoleculeFrame frame;
    MediumModel model;
    Orientations orient;
    Saupe saupe_dev{};
    int no_free_orient = 0, no_ph_free_orient = 0;
};

SimulationSetup prepare_simulation(const EffectiveSettings& settings, Atoms model_atoms,
                                   ThreadPool* pool = nullptr);

// The order vector of the set-up (before the order parameter) with the fast
// kernels, and with the straightforward ones that they must match bit for bit.
Saupe simulate_setup(const SimulationSetup& setup, ThreadPool* pool = nullptr);
Saupe simulate_setup_reference(const SimulationSetup& setup);

}  // namespace kavo

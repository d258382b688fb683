/*
 * Takes a structure and its measured couplings through simulation, comparison and tensor fitting,
 * and collects what each step finds in one RunResult. The three entry points share the same
 * helpers: run_prediction simulates the order matrix, compare_tensor is handed one, and
 * fit_couplings goes to the fit without any. In all of them the structure is prepared first, and
 * bond vectors are attached before anything is compared or fitted. The simulation's own steps
 * build on each other: the frame gives the radii for the medium, and the medium gives the distance
 * that the scaling of the orientations needs. The result is filled in place, so an observer sees
 * it as it stands after each stage.
 */
#include "run/run.h"

#include <utility>

#include "core/fatal_texts.h"
#include "core/file.h"  // nerror
#include "core/progress.h"
#include "input/bond_vectors.h"
#include "run/settings_rules.h"
#include "run/stage_notes.h"
#include "selection/residue_selection.h"
#include "simulation/frame.h"
#include "simulation/medium.h"
#include "simulation/orientations.h"
#include "simulation/scaling.h"
#include "simulation/simulate.h"
#include "simulation/simulate_reference.h"

namespace kavo {

namespace {

// Refers to the result while it is being filled, so the result has to outlive it and fields of
// later stages still have their defaults when a stage is reported. With a null observer nothing is
// reported.
struct Stages {
    const RunResult& result;
    RunObserver* observer;
    void done(RunStage stage) const {
        if (observer) observer->stage_done(stage, result);
    }
};

// The steps of prepare_simulation.
void place_frame(SimulationSetup& s) {
    Atoms& a = s.atoms;
    const int n = a.n();
    // Slot 0 is unused: the centre is in slots 1 to 3, and goes into the frame as elements 0 to 2.
    double centre[4] = {0.0, 0.0, 0.0, 0.0};
    calculate_center_mass(n, a.x, a.y, a.z, centre);
    shift_coordinate_system(centre, n, a.x, a.y, a.z);
    double max_radius = 0.0, min_radius = 0.0;
    // Measured on the atoms already shifted. The frame keeps the centre so that other points, such
    // as the charges, can be moved the same way later.
    calculate_extreme_length(n, a.x, a.y, a.z, max_radius, min_radius);
    s.frame = {{centre[1], centre[2], centre[3]}, max_radius, min_radius};
}

void lay_out_medium(SimulationSetup& s) {
    const EffectiveSettings& settings = s.settings;
    // place_frame measured the coordinates alone, so the atom radius is added to both lengths: 20
    // with a radius of 2 is laid out as 22.
    setup_model(settings, s.frame.min_radius + settings.atom_radius,
                s.frame.max_radius + settings.atom_radius, s.model);
}

void sample_orientations(SimulationSetup& s, ThreadPool* pool) {
    const EffectiveSettings& settings = s.settings;
    grid_orientation_sampling(settings.dig_theta, settings.dig_phi, settings.dig_psi, s.orient);
    // Needs max_abstand from the model, so lay_out_medium has to come first. The lists and the
    // uniformity check below work on the orientations that the grid sampling has just filled.
    calculate_scaling(settings, s.model.max_abstand, s.no_free_orient, s.no_ph_free_orient);
    setup_lists(s.orient, pool);
    check_Saupe_uniformity(s.orient, s.saupe_dev);
}

// The order vector weighted by the electrostatic energy (ELECTROSTATIC 1),
// with the charges moved into the model's frame.
Saupe simulate_charged(const SimulationSetup& s, ProteinCharges charges, RunResult& r,
                       Diagnostics& diagnostics, ThreadPool* pool) {
    // The charges come from the atoms as read, while the model's atoms were shifted by
    // place_frame. Taking off the same centre brings them together: x = 12.0 with a centre at 10.5
    // becomes 1.5.
    for (auto& c : charges.charges) {
        c.x -= s.frame.centre[0];
        c.y -= s.frame.centre[1];
        c.z -= s.frame.centre[2];
    }
    ElectrostaticSummary es;
    Saupe w{};
    simulate_alignment_electrostatic(s.settings, s.atoms.n(), s.no_free_orient, s.no_ph_free_orient,
                                     s.atoms.x, s.atoms.y, s.atoms.z, s.model, s.orient,
                                     s.saupe_dev, charges.charges, w, &es, pool);
    // The notes read the charges, so they are written before the charges are moved into the
    // result.
    diagnostics.note(electrostatic_note(s.settings, charges, es), DiagnosticCode::electrostatics);
    for (const CodedNote& note : charged_medium_notes(charges, es))
        diagnostics.note(note.text, note.code);
    r.charges = std::move(charges);
    r.electrostatics = es;
    return w;
}

// Selection, frame, medium and the steric simulation.
void simulate_model(const RunInput& input, Atoms atoms, Diagnostics& diagnostics, RunResult& r,
                    const Stages& stages, ThreadPool& pool) {
    const EffectiveSettings& settings = r.settings;
    // The residues of the model, per atom (empty: every atom).
    std::vector<char> kept;
    const StructurePreparation& prepare = input.prepare;
    std::vector<ResidueRange> leave_out = prepare.exclude_residues;
    // The ends are looked for whether or not they are to be trimmed; when they are not, a note
    // still names them.
    r.flexible_ends =
        find_flexible_ends(atoms, prepare.flexibility ? &*prepare.flexibility : nullptr);
    const std::string ends = flexible_ends_text(r.flexible_ends);
    r.flexible_ends.asked = prepare.trim_flexible;
    if (prepare.trim_flexible) {
        diagnostics.note("--trim-flexible: " + ends +
                             (r.flexible_ends.residues.empty() ? "" : " and are left out"),
                         DiagnosticCode::flexible_ends);
        // Each flexible residue becomes a range of one, for example 5 to 5 in its chain, and joins
        // the residues excluded by the request.
        for (const ResidueId& id : r.flexible_ends.residues)
            leave_out.push_back({id.chain, id.number, id.number});
    } else if (!r.flexible_ends.residues.empty()) {
        diagnostics.note(ends + "; --trim-flexible leaves them out of the model",
                         DiagnosticCode::flexible_ends);
    }
    if (!prepare.residues.empty() || !leave_out.empty()) {
        r.residues = choose_residues(atoms, prepare.residues, leave_out);
        // The note listing the residues of the structure is emitted before the fatal stop, so that
        // it is there to explain the error.
        if (r.residues->used.empty()) {
            diagnostics.note("the structure has the residues " + residue_list(r.residues->all),
                             DiagnosticCode::structure_residues);
            nerror(fatal_text::no_residue_left);
        }
        diagnostics.note(model_residues_note(*r.residues), DiagnosticCode::model_residues);
        kept = atom_mask(atoms, r.residues->used);
    }
    // Charges come from every atom as read, before the steric selection,
    // with the chains' termini of the whole structure.
    ProteinCharges charges;
    if (settings.electrostatic == 1)
        charges = protein_charges(atoms, settings.ph, kept.empty() ? nullptr : &kept);
    // kept is indexed by the atoms as read, so the charges, which use it, have to be made before
    // the atoms are cut down here.
    if (!kept.empty()) atoms = atoms_of_residues(atoms, r.residues->used);

    SelectionLists asked;
    // The callback is used only when the selection flag needs a residue or atom type list;
    // otherwise the lists given with the input are passed on.
    const bool ask = input.ask_lists && (uses_residue_list(settings.select_flag) ||
                                         uses_atom_type_list(settings.select_flag));
    if (ask) asked = input.ask_lists(settings);
    const int no_of_atoms =
        select_atoms(atoms, settings, ask ? asked : input.lists, diagnostics, &pool);
    if (no_of_atoms <= 0) nerror(fatal_text::no_atoms_left);
    r.counts.atoms_in_model = no_of_atoms;

    SimulationSetup setup;
    setup.settings = settings;
    setup.atoms = std::move(atoms);
    // These are the steps of prepare_simulation in the same order, with the stages, counts and
    // notes in between. A change to the steps there has to be made here as well.
    place_frame(setup);
    // Copied before the stage is reported, because the observer looks at the result and not at the
    // setup.
    r.frame = setup.frame;
    stages.done(RunStage::frame);
    if (input.notes)
        note_obstacle_limit(settings, r.frame.min_radius + settings.atom_radius,
                            r.frame.max_radius + settings.atom_radius, diagnostics);

    lay_out_medium(setup);
    r.counts.bilayer_positions = static_cast<int>(setup.model.model_grid.size());
    r.counts.rod_positions = static_cast<int>(setup.model.model_grid_ph.size());
    stages.done(RunStage::medium);
    if (input.notes) note_orientation_limit(settings, diagnostics);

    sample_orientations(setup, &pool);
    r.counts.orientations = setup.orient.n();
    r.counts.no_free_orient = setup.no_free_orient;
    r.counts.no_ph_free_orient = setup.no_ph_free_orient;
    r.saupe_dev = setup.saupe_dev;

    Saupe saupe_weight = settings.electrostatic == 1
                             ? simulate_charged(setup, std::move(charges), r, diagnostics, &pool)
                             : simulate_setup(setup, &pool);
    // Scales the order vector of either kind of simulation before the tensor or a comparison reads
    // it: with an order parameter of 0.8, 0.0010 becomes 0.0008.
    for (double& e : saupe_weight) e *= settings.order_parameter;
    r.saupe = saupe_weight;
    // These are the selected atoms in the shifted frame, not the structure as read. They are moved
    // out last, once the simulation no longer needs them.
    r.model = std::move(setup.atoms);
    if (input.notes) note_no_shape(r.model, diagnostics);
}

// The comparison of one tensor, in its two steps; `parameters` were fitted
// to the couplings (5 for the fit, 0 for the prediction).
void compare(const Saupe& saupe, const TensorAnalysis& tensor, int parameters,
             const Couplings& couplings, Comparison& c, const Stages& s, RunStage rows_done,
             RunStage all_done) {
    // Written straight into `c`, which belongs to the result, so at the first stage an observer
    // finds the rows and at the second the statistics too.
    c = predict_couplings(saupe, couplings);
    s.done(rows_done);
    compare_statistics(c);
    add_more_statistics(c, couplings, tensor, parameters);
    s.done(all_done);
}

// The structure as the stages see it: as read, or with the backbone
// hydrogens built into `built`.
const Atoms& prepared_structure(const RunInput& input, RunResult& r, Diagnostics& diagnostics,
                                Atoms& built) {
    // The returned reference is either to the input's own atoms or to `built`, so the caller has
    // to keep both alive for as long as it uses the structure.
    if (!input.prepare.add_hydrogens) return input.atoms;
    built = with_backbone_hydrogens(input.atoms, r.hydrogens.emplace());
    diagnostics.note(hydrogens_note(*r.hydrogens), DiagnosticCode::hydrogens_built);
    return built;
}

// The couplings with the bond vectors of every atom of the structure.
void attach_vectors(const RunInput& input, const Atoms& structure, RunResult& r,
                    Diagnostics& diagnostics, const Stages& s) {
    // The vectors go into the run's own copy, and the input stays as it was. The couplings have to
    // be present: run_prediction tests for them, while the other entry points expect them.
    r.couplings = *input.couplings;
    reading_vectors(r.couplings, structure, diagnostics);
    s.done(RunStage::couplings);
    if (!input.notes) return;
    if (!r.hydrogens) note_no_hydrogens(input.structure_file, structure, r.couplings, diagnostics);
    note_couplings_without_residue(input.couplings_file, r.couplings, structure, diagnostics);
}

// The tensor r.saupe against the couplings, and whether their 15N couplings
// look negated.
void compare_with_couplings(const RunInput& input, RunResult& r, Diagnostics& diagnostics,
                            const Stages& s) {
    r.comparison.emplace();
    compare(r.saupe, r.tensor, 0, r.couplings, *r.comparison, s, RunStage::comparison_rows,
            RunStage::comparison);
    // The finding is kept in the result even when notes are off; only its message depends on them.
    r.sign_convention = check_sign_convention(r.couplings, r.saupe, r.settings);
    if (!input.notes) return;
    const std::string note =
        sign_convention_note(*r.sign_convention, input.couplings_file, input.flipped_15n);
    if (!note.empty())
        diagnostics.note(note, DiagnosticCode::sign_convention,
                         DiagnosticSubject::at(input.couplings_file));
}

// The fit of one coupling set (couplings with their vectors): the usable
// couplings counted into `count`, and with enough of them the fit, its
// tensor, its comparison and, when asked, its uncertainty into `svd`.
void fit_coupling_set(const Couplings& couplings, const EffectiveSettings& settings,
                      const RunInput& input, ThreadPool& pool, Diagnostics& diagnostics,
                      const Stages& s, int& count, std::optional<FittedTensor>& svd) {
    SvdInput in;
    // Set before the early return, so the caller has the count even when there are too few
    // couplings for a fit; `svd` then stays empty.
    count = setup_svd(couplings, settings, in);
    s.done(RunStage::svd_couplings);
    if (input.notes) note_svd_skipped(count, diagnostics);
    // Five unknowns of the order matrix need at least six couplings.
    if (count < min_svd_couplings) return;
    s.done(RunStage::svd_start);
    FittedTensor& f = svd.emplace();
    f.fit = svd_fit(in);
    // Moved only after svd_fit has read it. It is kept with the fit because the replicas of the
    // uncertainty start from it.
    f.input = std::move(in);
    s.done(RunStage::svd_fit);
    f.tensor = analyse_tensor(f.fit.saupe);
    s.done(RunStage::svd_tensor);
    compare(f.fit.saupe, f.tensor, 5, couplings, f.comparison, s, RunStage::svd_comparison_rows,
            RunStage::svd_comparison);
    if (input.uncertainty.replicas <= 0) return;
    f.uncertainty = fitted_uncertainty(f, couplings, input.uncertainty, &pool, input.progress);
    s.done(RunStage::svd_uncertainty);
}

// A further medium: its vectors from `structure`, the prediction's
// comparison (with a simulation), the fit with its uncertainty and the
// analysis, each as for the first medium; notes name its file.
MediumResult further_medium(const RunInput& input, const MediumInput& medium,
                            const Atoms& structure, const RunResult& r, bool predicted,
                            ThreadPool& pool, Diagnostics& diagnostics) {
    MediumResult m;
    m.file = medium.file;
    m.couplings = medium.couplings;
    reading_vectors(m.couplings, structure, diagnostics);
    if (input.notes)
        note_couplings_without_residue(medium.file, m.couplings, structure, diagnostics);
    // A further medium reports no stages, so the stage names passed on below have no effect.
    const Stages none{r, nullptr};
    // Without a simulation r.saupe holds no prediction, so the comparison and the sign check are
    // left out and the medium gets only its fit and analysis.
    if (predicted) {
        m.comparison.emplace();
        compare(r.saupe, r.tensor, 0, m.couplings, *m.comparison, none, RunStage::comparison_rows,
                RunStage::comparison);
        m.sign_convention = check_sign_convention(m.couplings, r.saupe, r.settings);
        if (input.notes) {
            const std::string note =
                sign_convention_note(*m.sign_convention, medium.file, medium.flipped_15n);
            if (!note.empty())
                diagnostics.note(note, DiagnosticCode::sign_convention,
                                 DiagnosticSubject::at(medium.file));
        }
    }
    fit_coupling_set(m.couplings, r.settings, input, pool, diagnostics, none, m.svd_couplings,
                     m.svd);
    m.analysis = analyse_coupling_set(
        input.fitting, m.couplings, structure, r.settings, predicted ? &r.saupe : nullptr,
        predicted ? &r.tensor : nullptr, m.svd, medium.file, input.notes, diagnostics);
    return m;
}

// The analysis of the couplings, then the further media and the angles
// between the media's fits.
void analyse_and_further_media(const RunInput& input, const Atoms& structure, RunResult& r,
                               bool predicted, ThreadPool& pool, Diagnostics& diagnostics,
                               const Stages& s) {
    // Null pointers tell the analysis that there is no predicted tensor to work with.
    r.analysis = analyse_coupling_set(
        input.fitting, r.couplings, structure, r.settings, predicted ? &r.saupe : nullptr,
        predicted ? &r.tensor : nullptr, r.svd, input.couplings_file, input.notes, diagnostics);
    s.done(RunStage::analysis);
    if (input.more_media.empty()) return;
    for (const MediumInput& medium : input.more_media)
        r.more_media.push_back(
            further_medium(input, medium, structure, r, predicted, pool, diagnostics));
    // The first medium is at index 0 and the further ones follow in their order, with a null
    // holding the place of a medium without a fit. The pointers reach into r.more_media, so they
    // are taken only after it has stopped growing.
    std::vector<const FittedTensor*> fits{r.svd ? &*r.svd : nullptr};
    for (const MediumResult& m : r.more_media) fits.push_back(m.svd ? &*m.svd : nullptr);
    r.media_pairs = tensor_pairs(fits);
    s.done(RunStage::media);
}

// Keeps the settings both as given and as they take effect; the later steps read the second. The
// atoms are counted before any hydrogens are built.
RunResult start(const RunInput& input) {
    RunResult r;
    r.given = input.settings;
    r.settings = effective_settings(input.settings);
    r.counts.atoms_read = input.atoms.n();
    return r;
}

}  // namespace

// Takes the atoms of the model as already chosen; no selection happens here. The setup can be
// simulated more than once, since both simulate functions take it as const.
SimulationSetup prepare_simulation(const EffectiveSettings& settings, Atoms model_atoms,
                                   ThreadPool* pool) {
    SimulationSetup s;
    s.settings = settings;
    s.atoms = std::move(model_atoms);
    place_frame(s);
    lay_out_medium(s);
    sample_orientations(s, pool);
    return s;
}

// The order parameter isn't multiplied in here; simulate_model does that to the returned vector.
Saupe simulate_setup(const SimulationSetup& s, ThreadPool* pool) {
    Saupe w{};
    simulate_alignment3(s.settings, s.atoms.n(), s.no_free_orient, s.no_ph_free_orient, s.atoms.x,
                        s.atoms.y, s.atoms.z, s.model, s.orient, s.saupe_dev, w, pool);
    return w;
}

// Gets the same setup as simulate_setup but no pool, so the two results can be compared for one
// and the same setup.
Saupe simulate_setup_reference(const SimulationSetup& s) {
    Saupe w{};
    simulate_alignment3_reference(s.settings, s.atoms.n(), s.no_free_orient, s.no_ph_free_orient,
                                  s.atoms.x, s.atoms.y, s.atoms.z, s.model, s.orient, s.saupe_dev,
                                  w);
    return w;
}

FitUncertainty fitted_uncertainty(const FittedTensor& f, const Couplings& couplings,
                                  const UncertaintyRequest& request, ThreadPool* pool,
                                  std::FILE* progress) {
    // Monte Carlo and bootstrap each run the requested number, so a request for 500 gives a bar of
    // 1000 steps.
    Progress bar("replicas", 2 * static_cast<std::size_t>(request.replicas), progress);
    return fit_uncertainty(
        f.input, replica_errors(f.input, couplings), f.fit.saupe, request.replicas, request.seed,
        [](const SvdInput& in) { return svd_fit(in).saupe; }, pool, &bar);
}

RunResult run_prediction(const RunInput& input, Diagnostics& diagnostics, RunObserver* observer) {
    RunResult r = start(input);
    const Stages s{r, observer};
    Atoms built;
    // `built` lives in this function because `structure` may refer to it until the end of the run.
    const Atoms& structure = prepared_structure(input, r, diagnostics, built);
    if (input.couplings) attach_vectors(input, structure, r, diagnostics, s);

    ThreadPool pool(input.threads, input.cancel);
    // The structure is passed by value, so the selection inside doesn't touch the atoms that the
    // analysis below reads. The vectors were attached from the whole structure too, so couplings
    // of residues left out of the model keep theirs.
    simulate_model(input, structure, diagnostics, r, s, pool);
    s.done(RunStage::simulation);

    r.tensor = analyse_tensor(r.saupe);
    s.done(RunStage::tensor);

    if (input.couplings) {
        compare_with_couplings(input, r, diagnostics, s);
        fit_coupling_set(r.couplings, r.settings, input, pool, diagnostics, s, r.svd_couplings,
                         r.svd);
        analyse_and_further_media(input, structure, r, true, pool, diagnostics, s);
    }
    if (input.notes)
        note_no_uncertainty(input.uncertainty.replicas, r.svd.has_value(), diagnostics);
    return r;
}

// The given order matrix is used as it is, without scaling by the order parameter, and nothing is
// simulated or fitted.
RunResult compare_tensor(const Saupe& saupe, const RunInput& input, Diagnostics& diagnostics) {
    RunResult r = start(input);
    const Stages s{r, nullptr};
    Atoms built;
    attach_vectors(input, prepared_structure(input, r, diagnostics, built), r, diagnostics, s);
    r.saupe = saupe;
    r.tensor = analyse_tensor(saupe);
    compare_with_couplings(input, r, diagnostics, s);
    return r;
}

RunResult fit_couplings(const RunInput& input, Diagnostics& diagnostics) {
    RunResult r = start(input);
    const Stages s{r, nullptr};
    Atoms built;
    const Atoms& structure = prepared_structure(input, r, diagnostics, built);
    attach_vectors(input, structure, r, diagnostics, s);
    ThreadPool pool(input.threads, input.cancel);
    fit_coupling_set(r.couplings, r.settings, input, pool, diagnostics, s, r.svd_couplings, r.svd);
    // No order matrix is predicted on this path, hence the false: the analysis and the further
    // media work from the fits alone.
    analyse_and_further_media(input, structure, r, false, pool, diagnostics, s);
    if (input.notes)
        note_no_uncertainty(input.uncertainty.replicas, r.svd.has_value(), diagnostics);
    return r;
}

}  // namespace kavo

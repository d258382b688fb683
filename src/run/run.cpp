#include "run/run.h"

#include <utility>

#include "core/file.h"  // nerror
#include "input/bond_vectors.h"
#include "run/settings_rules.h"
#include "selection/residue_selection.h"
#include "simulation/frame.h"
#include "simulation/medium.h"
#include "simulation/orientations.h"
#include "simulation/scaling.h"
#include "simulation/simulate.h"
#include "simulation/simulate_reference.h"

namespace kavo {

namespace {

struct Stages {
    RunResult& result;
    RunObserver* observer;
    void done(RunStage stage) const {
        if (observer) observer->stage_done(stage, result);
    }
};

// The steps of prepare_simulation.
void place_frame(SimulationSetup& s) {
    Atoms& a = s.atoms;
    const int n = a.n();
    double centre[4] = {0.0, 0.0, 0.0, 0.0};
    calculate_center_mass(n, a.x, a.y, a.z, centre);
    shift_coordinate_system(centre, n, a.x, a.y, a.z);
    double max_radius = 0.0, min_radius = 0.0;
    calculate_extreme_length(n, a.x, a.y, a.z, max_radius, min_radius);
    s.frame = {{centre[1], centre[2], centre[3]}, max_radius, min_radius};
}

void lay_out_medium(SimulationSetup& s) {
    const EffectiveSettings& settings = s.settings;
    setup_model(settings, s.frame.min_radius + settings.atom_radius,
                s.frame.max_radius + settings.atom_radius, s.model);
}

void sample_orientations(SimulationSetup& s, ThreadPool* pool) {
    const EffectiveSettings& settings = s.settings;
    grid_orientation_sampling(settings.dig_theta, settings.dig_phi, settings.dig_psi, s.orient);
    calculate_scaling(settings, s.model.max_abstand, s.no_free_orient, s.no_ph_free_orient);
    setup_lists(s.orient, pool);
    check_Saupe_uniformity(s.orient, s.saupe_dev);
}

// The order vector weighted by the electrostatic energy (ELECTROSTATIC 1),
// with the charges moved into the model's frame.
Saupe simulate_charged(const SimulationSetup& s, ProteinCharges charges, RunResult& r,
                       Diagnostics& diagnostics, ThreadPool* pool) {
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
    diagnostics.note(electrostatic_note(s.settings, charges, es));
    r.charges = std::move(charges);
    r.electrostatics = es;
    return w;
}

// Selection, frame, medium and the steric simulation.
void simulate_model(const RunInput& input, Atoms atoms, Diagnostics& diagnostics, RunResult& r,
                    const Stages& stages) {
    const EffectiveSettings& settings = r.settings;
    // The residues of the model, per atom (empty: every atom).
    std::vector<char> kept;
    const StructurePreparation& prepare = input.prepare;
    std::vector<ResidueRange> leave_out = prepare.exclude_residues;
    r.flexible_ends =
        find_flexible_ends(atoms, prepare.flexibility ? &*prepare.flexibility : nullptr);
    const std::string ends = flexible_ends_text(r.flexible_ends);
    r.flexible_ends.asked = prepare.trim_flexible;
    if (prepare.trim_flexible) {
        diagnostics.note("--trim-flexible: " + ends +
                         (r.flexible_ends.residues.empty() ? "" : " and are left out"));
        for (const ResidueId& id : r.flexible_ends.residues)
            leave_out.push_back({id.chain, id.number, id.number});
    } else if (!r.flexible_ends.residues.empty()) {
        diagnostics.note(ends + "; --trim-flexible leaves them out of the model");
    }
    if (!prepare.residues.empty() || !leave_out.empty()) {
        r.residues = choose_residues(atoms, prepare.residues, leave_out);
        if (r.residues->used.empty()) {
            diagnostics.note("the structure has the residues " + residue_list(r.residues->all));
            nerror("No residue left for the steric model ...");
        }
        diagnostics.note(model_residues_note(*r.residues));
        kept = atom_mask(atoms, r.residues->used);
    }
    // Charges come from every atom as read, before the steric selection,
    // with the chains' termini of the whole structure.
    ProteinCharges charges;
    if (settings.electrostatic == 1)
        charges = protein_charges(atoms, settings.ph, kept.empty() ? nullptr : &kept);
    if (!kept.empty()) atoms = atoms_of_residues(atoms, r.residues->used);

    SelectionLists asked;
    const bool ask = input.ask_lists && (uses_residue_list(settings.select_flag) ||
                                         uses_atom_type_list(settings.select_flag));
    if (ask) asked = input.ask_lists(settings);
    ThreadPool pool(input.threads);
    const int no_of_atoms =
        select_atoms(atoms, settings, ask ? asked : input.lists, diagnostics, &pool);
    if (no_of_atoms <= 0) nerror("No atoms left for the steric model ...");
    r.counts.atoms_in_model = no_of_atoms;

    SimulationSetup setup;
    setup.settings = settings;
    setup.atoms = std::move(atoms);
    place_frame(setup);
    r.frame = setup.frame;
    stages.done(RunStage::frame);

    lay_out_medium(setup);
    r.counts.bilayer_positions = static_cast<int>(setup.model.model_grid.size());
    r.counts.rod_positions = static_cast<int>(setup.model.model_grid_ph.size());
    stages.done(RunStage::medium);

    sample_orientations(setup, &pool);
    r.counts.orientations = setup.orient.n();
    r.counts.no_free_orient = setup.no_free_orient;
    r.counts.no_ph_free_orient = setup.no_ph_free_orient;
    r.saupe_dev = setup.saupe_dev;

    Saupe saupe_weight = settings.electrostatic == 1
                             ? simulate_charged(setup, std::move(charges), r, diagnostics, &pool)
                             : simulate_setup(setup, &pool);
    for (double& e : saupe_weight) e *= settings.order_parameter;
    r.saupe = saupe_weight;
    r.model = std::move(setup.atoms);
}

// The comparison of one tensor, in its two steps.
void compare(const Saupe& saupe, const Couplings& couplings, Comparison& c, const Stages& s,
             RunStage rows_done, RunStage all_done) {
    c = predict_couplings(saupe, couplings);
    s.done(rows_done);
    compare_statistics(c);
    s.done(all_done);
}

void fit_tensor(SvdInput svd_in, RunResult& r, const Stages& s) {
    s.done(RunStage::svd_start);
    r.svd.emplace();
    FittedTensor& f = *r.svd;
    f.fit = svd_fit(svd_in);
    f.input = std::move(svd_in);
    s.done(RunStage::svd_fit);
    f.tensor = analyse_tensor(f.fit.saupe);
    s.done(RunStage::svd_tensor);
    compare(f.fit.saupe, r.couplings, f.comparison, s, RunStage::svd_comparison_rows,
            RunStage::svd_comparison);
}

}  // namespace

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

Saupe simulate_setup(const SimulationSetup& s, ThreadPool* pool) {
    Saupe w{};
    simulate_alignment3(s.settings, s.atoms.n(), s.no_free_orient, s.no_ph_free_orient, s.atoms.x,
                        s.atoms.y, s.atoms.z, s.model, s.orient, s.saupe_dev, w, pool);
    return w;
}

Saupe simulate_setup_reference(const SimulationSetup& s) {
    Saupe w{};
    simulate_alignment3_reference(s.settings, s.atoms.n(), s.no_free_orient, s.no_ph_free_orient,
                                  s.atoms.x, s.atoms.y, s.atoms.z, s.model, s.orient, s.saupe_dev,
                                  w);
    return w;
}

RunResult run_prediction(const RunInput& input, Diagnostics& diagnostics, RunObserver* observer) {
    RunResult r;
    const Stages s{r, observer};
    r.given = input.settings;
    r.settings = effective_settings(input.settings);
    r.counts.atoms_read = input.atoms.n();
    Atoms atoms;
    if (input.prepare.add_hydrogens) {
        atoms = with_backbone_hydrogens(input.atoms, r.hydrogens.emplace());
        diagnostics.note(hydrogens_note(*r.hydrogens));
    }
    const Atoms& structure = input.prepare.add_hydrogens ? atoms : input.atoms;

    if (input.couplings) {
        r.couplings = *input.couplings;
        reading_vectors(r.couplings, structure, diagnostics);
        s.done(RunStage::couplings);
    }

    simulate_model(input, structure, diagnostics, r, s);
    s.done(RunStage::simulation);

    r.tensor = analyse_tensor(r.saupe);
    s.done(RunStage::tensor);

    if (!input.couplings) return r;
    r.comparison.emplace();
    compare(r.saupe, r.couplings, *r.comparison, s, RunStage::comparison_rows,
            RunStage::comparison);

    SvdInput svd_in;
    r.svd_couplings = setup_svd(r.couplings, r.settings, svd_in);
    s.done(RunStage::svd_couplings);
    // Five unknowns of the order matrix need at least six couplings.
    if (r.svd_couplings >= min_svd_couplings) fit_tensor(std::move(svd_in), r, s);
    return r;
}

}  // namespace kavo

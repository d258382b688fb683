/*
 * Carries one run from the command line to the printed order matrix. Help and version end it
 * early; otherwise settings, structure and couplings are read in that order, atoms are selected
 * and centred, and a simulation over sampled orientations fills the matrix that is analysed and
 * compared with the couplings. The stages hand on their results by changing the shared settings,
 * atoms and couplings in place, so their order is part of the result. Bond vectors and charges in
 * particular are taken before the selection changes the atoms.
 */
#include "driver/predict.h"

#include <cstdio>
#include <string>

#include "analysis/tensor_analysis.h"
#include "comparison/coupling_comparison.h"
#include "comparison/sign_convention.h"
#include "comparison/svd_fit.h"
#include "core/version.h"
#include "driver/command_line_notes.h"
#include "driver/console.h"
#include "driver/long_options.h"
#include "driver/options.h"
#include "driver/parameter_file.h"
#include "driver/run_notes.h"
#include "core/file.h"
#include "core/parallel.h"
#include "core/settings.h"
#include "core/records.h"
#include "input/bond_vectors.h"
#include "input/coupling_formats.h"
#include "input/dc_reader.h"
#include "input/structure_reader.h"
#include "selection/select_atoms.h"
#include "simulation/electrostatic_simulation.h"
#include "simulation/frame.h"
#include "simulation/medium.h"
#include "simulation/orientations.h"
#include "simulation/scaling.h"
#include "simulation/simulate.h"

namespace kavo {

namespace {

// rdc_set is assigned only when the option has text. choose_set reads an unset value as "take the
// file's only set", whereas an empty name would be looked up and match nothing.
CouplingChoice coupling_choice(const LongOptions& o) {
    CouplingChoice choice;
    if (!o.rdc_set.empty()) choice.rdc_set = o.rdc_set;
    choice.chains = o.chains;
    choice.flip_15n = o.flip_15n;
    return choice;
}

} // namespace

int run_kavo(int argc_given, char** argv_given, std::FILE* in) {
    CommandLine line(argc_given, argv_given);
    const LongOptions& long_options = line.options();
    // Help and version return before the argument check, so they work without a structure file.
    if (long_options.help) {
        std::fputs((usage_text() + long_options_help() + parameter_keys_help()).c_str(),
                   stdout);
        return 0;
    }
    if (long_options.version) {
        std::printf("kavo %s\n", kavo_version);
        return 0;
    }
    const int argc = line.argc();
    char** argv = line.argv();

    Settings settings;
    OptionState options;
    Diagnostics diagnostics = console_diagnostics(long_options.quiet);

    legal_notice();
    note_command_line(argc, argv, diagnostics);
    const int no_options = read_flags(argc, argv, options);
    // argc counts the program name, so 2 must remain once the options are taken off: the program
    // and the structure file. With -A and -D given, argc is 4, 4 - 2 = 2, and the structure name
    // is argv[3].
    Aufruf_Check(2, argc - no_options, nerror);

    // Moved out of options so that reset() closes the file once it is read; the coupling file in
    // slot 3 is handled the same way.
    FilePtr parameter_file = std::move(options.files[1]);
    read_auto(parameter_file.get(), settings, in, diagnostics,
              option_file_name(argc, argv, 'A'));
    parameter_file.reset();
    // The check has to see the values as given, since refine_bicelle works on the same object in
    // place.
    check_settings(settings);
    refine_bicelle(settings);

    Atoms atoms;
    const std::string structure_name = argv[no_options + 1];
    StructureSource source = load_structure(structure_name);
    StructureSelection selection{long_options.model, long_options.chains, long_options.ensemble};
    if (source.format == StructureFormat::pdb) {
        StructureScan scan = scan_structure_text(source.text);
        // A selection decides how many atoms are read.
        if (selection.model != 0 || !selection.chains.empty()) scan.atom_lines = 0;
        note_structure_scan(structure_name, scan, diagnostics);
    }
    // Index of the first entry that read_structure can add. note_unknown_names gets it because the
    // list already holds entries of earlier stages, and the same list also takes its notes.
    const std::size_t read_from = diagnostics.entries().size();
    StructureSummary summary;
    read_structure(source, selection, atoms, summary, diagnostics);
    note_unknown_names(structure_name, diagnostics, read_from, diagnostics);

    Couplings couplings;
    FilePtr coupling_file = std::move(options.files[3]);
    if (coupling_file)
        couplings = read_coupling_file(coupling_file.get(), option_file_name(argc, argv, 'D'),
                                       coupling_choice(long_options), diagnostics);
    coupling_file.reset();
    // Has to run before select_atoms: an N-H vector needs the hydrogen, and PROTON_FLAG: 0 removes
    // hydrogens.
    reading_vectors(couplings, atoms, diagnostics);
    note_couplings_without_residue(option_file_name(argc, argv, 'D'), couplings, atoms,
                                   diagnostics);

    // Charges come from every atom as read, before the steric selection.
    ProteinCharges charges;
    if (settings.electrostatic == 1) charges = protein_charges(atoms, settings.ph);

    ThreadPool pool(long_options.threads > 0 ? long_options.threads : available_cores());
    const int no_of_atoms = select_atoms(atoms, settings, in, diagnostics, &pool);
    if (no_of_atoms <= 0) nerror("No atoms left for the steric model ...");

    // x, y and z sit in elements 1 to 3, as the shift of the charges below relies on.
    double center_of_mass_xray[4] = {0.0, 0.0, 0.0, 0.0};
    calculate_center_mass(no_of_atoms, atoms.x, atoms.y, atoms.z, center_of_mass_xray);
    shift_coordinate_system(center_of_mass_xray, no_of_atoms, atoms.x, atoms.y, atoms.z);
    double max_radius = 0.0, min_radius = 0.0;
    calculate_extreme_length(no_of_atoms, atoms.x, atoms.y, atoms.z, max_radius, min_radius);

    MediumModel model;
    // The coordinates are atom centres, so the atom radius is added to both lengths: a max_radius
    // of 20 with an atom radius of 3 gives 23 Angstrom. The note and the model must get the same
    // two sums.
    note_obstacle_limit(settings, min_radius + settings.atom_radius,
                        max_radius + settings.atom_radius, diagnostics);
    setup_model(settings, min_radius + settings.atom_radius, max_radius + settings.atom_radius,
                model);

    Orientations orient;
    note_orientation_limit(settings, diagnostics);
    grid_orientation_sampling(settings.dig_theta, settings.dig_phi, settings.dig_psi, orient);

    int no_free_orient = 0, no_ph_free_orient = 0;
    calculate_scaling(settings, model.max_abstand, no_free_orient, no_ph_free_orient);

    setup_lists(orient, &pool);
    Saupe saupe_dev{};
    check_Saupe_uniformity(orient, saupe_dev);

    Saupe saupe_weight{};
    if (settings.electrostatic == 1) {
        // The charges were taken from the atoms before these were centred. Without the same shift
        // they would lie displaced from the atoms in the simulation.
        for (auto& c : charges.charges) {
            c.x -= center_of_mass_xray[1];
            c.y -= center_of_mass_xray[2];
            c.z -= center_of_mass_xray[3];
        }
        ElectrostaticSummary es;
        simulate_alignment_electrostatic(settings, no_of_atoms, no_free_orient,
                                         no_ph_free_orient, atoms.x, atoms.y, atoms.z, model,
                                         orient, saupe_dev, charges.charges, saupe_weight, &es,
                                         &pool);
        diagnostics.note(electrostatic_note(settings, charges, es));
    } else {
        simulate_alignment3(settings, no_of_atoms, no_free_orient, no_ph_free_orient, atoms.x,
                            atoms.y, atoms.z, model, orient, saupe_dev, saupe_weight, &pool);
    }
    // Applied once, after either branch and before the analysis, so the eigenvalues and the
    // predicted couplings both carry it. With 0.8, an element of 0.001 becomes 0.0008.
    for (double& e : saupe_weight) e *= settings.order_parameter;

    std::printf("\nSimulation\n");
    std::printf("==========\n");
    TensorAnalysis simulated;
    analyzeSaupe(saupe_weight, simulated);
    print_eigensystem(settings.pr_eigen, saupe_weight, simulated.eigVal, simulated.eigVec);

    if (options.flags[3] == 1) {
        comp_meas_pred(saupe_weight, couplings);
        const std::string sign_note = sign_convention_note(
            check_sign_convention(couplings, saupe_weight, settings),
            option_file_name(argc, argv, 'D'), long_options.flip_15n);
        if (!sign_note.empty()) diagnostics.note(sign_note);
        SvdInput svd_in;
        // This count can be lower than couplings.n(), because couplings without a bond vector are
        // left out of the fit; the test below therefore uses it and not the number read.
        const int nodc_svd = setup_svd(couplings, settings, svd_in);
        note_svd_skipped(nodc_svd, diagnostics);
        // Five unknowns of the order matrix need at least six couplings.
        if (nodc_svd > 5) {
            std::printf("\n\nSVD\n");
            std::printf("===\n");
            Saupe saupe_svd{};
            svd_simple(svd_in, saupe_svd);
            TensorAnalysis fitted;
            analyzeSaupe(saupe_svd, fitted);
            print_eigensystem(settings.pr_eigen, saupe_svd, fitted.eigVal, fitted.eigVec);
            // The second comparison uses the fitted matrix on the same couplings, so its output
            // can be set against that of the simulated matrix above.
            comp_meas_pred(saupe_svd, couplings);
        }
    }
    std::fflush(stdout);
    return 0;
}

} // namespace kavo

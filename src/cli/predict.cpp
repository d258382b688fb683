/*
 * Drives a run from the command line to its exit status. run_kavo answers help and version at
 * once, hands a batch on, checks the options, reads the preamble and packs the rest into a
 * StructureJob. predict_structure then loads the structure and the couplings, fills a RunInput and
 * runs either one prediction or an ensemble report. In a single prediction RunOutputs is involved
 * twice: through an observer as the stages complete, and through finish with the whole result.
 */
#include "cli/predict.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "cli/batch.h"
#include "cli/command_line_notes.h"
#include "cli/console.h"
#include "cli/ensemble_command.h"
#include "cli/long_options.h"
#include "cli/options.h"
#include "cli/output_options.h"
#include "cli/preamble.h"
#include "cli/prompts.h"
#include "cli/run_outputs.h"
#include "core/file.h"
#include "core/progress.h"
#include "core/settings.h"
#include "core/version.h"
#include "input/coupling_formats.h"
#include "input/coupling_sets.h"
#include "input/parameter_file.h"
#include "input/structure_notes.h"
#include "input/structure_reader.h"
#include "report/couplings_writer.h"
#include "report/text_report.h"
#include "run/run.h"
#include "run/settings_rules.h"
#include "selection/flexible_ends.h"

namespace kavo {

namespace {

// Chains named for the couplings win over those chosen for the structure, and chains_by_rdc_chain
// records which list was taken. An empty rdc_set leaves the default of CouplingChoice in place.
CouplingChoice coupling_choice(const LongOptions& o) {
    CouplingChoice choice;
    if (!o.rdc_set.empty()) choice.rdc_set = o.rdc_set;
    choice.chains = o.rdc_chains.empty() ? o.chains : o.rdc_chains;
    choice.chains_by_rdc_chain = !o.rdc_chains.empty();
    choice.flip_15n = o.flip_15n;
    return choice;
}

// The text report and the --verbose summary, section by section.
class CommandLineReport final : public RunObserver {
public:
    CommandLineReport(RunOutputs& outputs, std::FILE* out, const TextOptions& options)
        : outputs_(outputs), text_(out, options) {}

    // outputs_ is called first, so whatever it does for a stage comes ahead of that stage's text.
    // The text itself depends on text_report().
    void stage_done(RunStage stage, const RunResult& r) override {
        outputs_.before_stage(stage, r);
        if (outputs_.text_report()) text_.stage_done(stage, r);
    }

private:
    RunOutputs& outputs_;
    TextReport text_;
};

// What the JSON document and the summary say about the inputs.
JsonInputs json_inputs(const std::string& structure, const StructureSummary& summary,
                       const StructureSelection& selection, const Atoms& atoms, bool with_couplings,
                       const CouplingSets& sets, const LongOptions& o) {
    // A chosen model counts as 1. Otherwise the summary's number is used, raised to at least 1, so
    // a file that lists no models does not report 0.
    JsonInputs in;
    in.structure = structure;
    in.structure_format = summary.format == StructureFormat::mmcif ? "mmcif" : "pdb";
    in.gzip = summary.gzipped;
    in.models =
        selection.model != 0 ? 1 : std::max<int>(1, static_cast<int>(summary.models.size()));
    // Atoms are numbered from 1. Chains are collected by first appearance and blank ones are left
    // out: atoms in B, B, blank, A give "B", "A".
    for (int i = 1; i <= atoms.n(); ++i) {
        const std::string id(1, atoms.chain[i]);
        if (atoms.chain[i] != ' ' &&
            std::find(in.chains.begin(), in.chains.end(), id) == in.chains.end())
            in.chains.push_back(id);
    }
    if (with_couplings && !sets.files.empty()) {
        in.couplings = sets.files.front().path;
        in.couplings_format = coupling_format_name(sets.files.front().format);
        in.coupling_files = sets.files;
    }
    if (!o.rdc_set.empty()) in.rdc_set = o.rdc_set;
    in.flip_15n = o.flip_15n;
    return in;
}

}  // namespace

int predict_structure(const StructureJob& job, const LongOptions& long_options,
                      Diagnostics& diagnostics, RunOutputs& outputs, std::FILE* out) {
    RunInput input;
    input.settings = job.settings;
    const std::string& structure_name = job.structure;
    InputLimits limits;
    // Only a positive max_input replaces the default. The same limits are passed on when the
    // coupling files are read.
    if (long_options.max_input > 0) limits.max_bytes = long_options.max_input;
    StructureSource source;
    try {
        source = load_structure(structure_name, limits);
    } catch (const Fatal&) {
        // The note is an addition; the same Fatal still goes on to the caller and ends the run.
        note_unreadable_file(structure_name, diagnostics);
        throw;
    }
    StructureSelection selection{long_options.model, long_options.chains, long_options.ensemble,
                                 outputs.wants_molecule()};
    if (source.format == StructureFormat::pdb) {
        // The scan counts the ATOM lines of the whole file. Setting the count to 0 under a
        // selection keeps the note on too many atoms from firing for atoms that will not be read;
        // the HETATM note is not affected.
        StructureScan scan = scan_structure_text(source.text);
        // A selection decides how many atoms are read.
        if (selection.model != 0 || !selection.chains.empty() || selection.ensemble)
            scan.atom_lines = 0;
        note_structure_scan(structure_name, scan, diagnostics);
    }
    EnsembleMessages ensemble_messages(diagnostics);
    std::vector<EnsembleModel> models;
    StructureSummary summary;
    if (long_options.ensemble) {
        // read_structure is not called on this path, so the summary's format, compression and
        // model numbers are filled in by hand.
        models = read_ensemble_models(source, selection, ensemble_messages);
        summary.format = source.format;
        summary.gzipped = source.gzipped;
        for (const auto& m : models) summary.models.push_back(m.number);
    } else {
        // Marks where the reader's messages start, so that note_unknown_names counts only what
        // this read added.
        const std::size_t read_from = diagnostics.entries().size();
        read_structure(source, selection, input.atoms, summary, diagnostics);
        note_unknown_names(structure_name, diagnostics, read_from, diagnostics,
                           summary.nonfinite_records);
        if (selection.chains.empty())
            note_identical_chains(structure_name, input.atoms, diagnostics);
    }
    if (selection.labels)
        outputs.set_molecule(molecule_of(structure_name, source, selection, input.atoms, summary));

    // -D's file first, then those of --couplings; each is read once (a FIFO
    // gives its bytes once).
    std::vector<CouplingSource> sources;
    if (job.with_couplings && job.coupling_file) {
        // The option lists file names, so the flag is set only if an entry is spelled exactly like
        // the name given to -D.
        CouplingSource d{job.coupling_name, std::nullopt, job.coupling_file, false};
        for (const std::string& s : long_options.scaled_to_nh)
            d.scaled_to_nh = d.scaled_to_nh || s == job.coupling_name;
        sources.push_back(d);
    }
    for (const CouplingSource& c : job.fitting.couplings) sources.push_back(c);
    const bool with_couplings = job.with_couplings || !sources.empty();
    CouplingSets sets;
    if (with_couplings) {
        sets = read_coupling_sets(sources, coupling_choice(long_options),
                                  job.fitting.medium_per_file, diagnostics, limits);
        // Engages the optional even if no medium comes back, so input.couplings is present
        // whenever couplings were requested.
        input.couplings.emplace();
        if (!sets.media.empty()) {
            *input.couplings = std::move(sets.media.front().couplings);
            input.couplings_file = sets.media.front().name;
        }
        // The first medium is the main one and the others follow here: three media leave two in
        // more_media. Their couplings are moved out of sets, but sets.files stays intact for
        // json_inputs below.
        for (size_t k = 1; k < sets.media.size(); ++k)
            input.more_media.push_back(
                {std::move(sets.media[k].couplings), sets.media[k].name, long_options.flip_15n});
    }
    if (input.couplings_file.empty()) input.couplings_file = job.coupling_name;
    input.fitting = job.fitting.fit;
    input.structure_file = structure_name;
    input.flipped_15n = long_options.flip_15n;
    input.uncertainty = {outputs.request().errors, outputs.request().seed};
    input.progress = job.progress ? progress_terminal() : nullptr;
    input.ask_lists = job.ask_lists;
    input.threads = job.threads;
    input.prepare.add_hydrogens = long_options.add_hydrogens;
    input.prepare.residues = long_options.residues;
    input.prepare.exclude_residues = long_options.exclude_residues;
    input.prepare.trim_flexible = long_options.trim_flexible;
    {
        // The atoms are copied, not moved, because models is handed to report_ensemble further
        // down. With fewer than two models the list stays empty.
        std::vector<Atoms> read;
        if (models.size() > 1)
            for (const EnsembleModel& m : models) read.push_back(m.atoms);
        input.prepare.flexibility = file_flexibility(source, selection, std::move(read));
    }
    outputs.set_inputs(json_inputs(structure_name, summary, selection, input.atoms, with_couplings,
                                   sets, long_options));

    if (long_options.ensemble) {
        // The selection lists are asked once for all models.
        const int flag = input.settings.select_flag;
        // A mode that needs no list skips the questions, and a job without ask_lists leaves
        // input.lists as it is.
        if ((uses_residue_list(flag) || uses_atom_type_list(flag)) && job.ask_lists)
            input.lists = job.ask_lists(input.settings);
        return report_ensemble(input, std::move(models), ensemble_messages, diagnostics, out,
                               &outputs, job.progress);
    }

    CommandLineReport report(outputs, out, job.fitting.text);
    const RunResult result = run_prediction(input, diagnostics, &report);
    outputs.finish(result);
    // Reached only for a single prediction, since the ensemble branch has already returned.
    if (!job.fitting.write_couplings.empty())
        write_back_calculated(job.fitting.write_couplings, result, input.atoms);
    return 0;
}

int run_kavo(int argc_given, char** argv_given, std::FILE* in) {
    // long_options is a reference into this object, so it has to live until the run ends.
    CommandLine line(argc_given, argv_given);
    const LongOptions& long_options = line.options();
    if (long_options.help) {
        std::fputs((usage_text() + long_options_help() + parameter_keys_help()).c_str(), stdout);
        return 0;
    }
    if (long_options.version) {
        std::printf("kavo %s\n", kavo_version);
        return 0;
    }
    const int argc = line.argc();
    char** argv = line.argv();
    if (long_options.batch) return run_batch(long_options, argc, argv);
    // These checks come before read_preamble, so a combination they refuse is turned down before
    // the banner is printed or a question asked.
    const OutputRequest request = check_output_options(long_options, argc, argv);
    if (long_options.ensemble)
        refuse_fitting_options(long_options, "--ensemble", {"couplings", "scaled-to-nh"});
    FittingRequest fitting = check_fitting_options(long_options, has_couplings_option(argc, argv),
                                                   option_file_name(argc, argv, 'D'));

    Diagnostics diagnostics = console_diagnostics(long_options.quiet);
    const int threads = run_threads(long_options, diagnostics);
    RunOutputs outputs(request, diagnostics);
    Preamble preamble = read_preamble(argc, argv, diagnostics, in, true);
    const int no_options = preamble.no_options;

    StructureJob job;
    job.settings = preamble.settings;
    // The structure file follows the option arguments: with no_options at 2 it is argv[3].
    // read_preamble has already checked the argument count.
    job.structure = argv[no_options + 1];
    job.coupling_name = option_file_name(argc, argv, 'D');
    // Owns the open file until run_kavo returns; the job only borrows the raw pointer.
    FilePtr coupling_file = std::move(preamble.options.files[3]);
    job.coupling_file = coupling_file.get();
    job.with_couplings = preamble.options.flags[3] == 1;
    job.ask_lists = [in](const KeyedSettings& s) { return ask_selection_lists(s, in); };
    job.threads = threads;
    job.fitting = std::move(fitting);
    const int status = predict_structure(job, long_options, diagnostics, outputs, stdout);
    std::fflush(stdout);
    return status;
}

}  // namespace kavo

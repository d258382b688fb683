/*
 * Checks the output options against each other and against the files the run reads, and collects
 * them in an OutputRequest. The single-letter arguments are scanned as plain text, without opening
 * anything, to learn which files they name. Inputs and outputs are then gathered as lists of
 * RunFile and compared, so that a clash ends the run before results overwrite a file.
 */
#include "cli/output_options.h"

#include <unistd.h>

#include "comparison/uncertainty.h"
#include "core/error.h"
#include "core/parallel.h"
#include "input/coupling_sets.h"
#include "report/output_file.h"
#include "report/plot.h"

namespace kavo {

// Looks at the letter alone, so a bare "-D" counts as well.
bool has_couplings_option(int argc, char** argv) {
    for (int i = 1; i < argc && argv[i][0] == '-'; ++i)
        if (argv[i][1] == 'D') return true;
    return false;
}

std::vector<RunFile> input_files(int argc, char** argv, const std::string& structure_role) {
    std::vector<RunFile> files;
    int i = 1;
    for (; i < argc && argv[i][0] == '-'; ++i) {
        if (argv[i][1] == 'A')
            files.push_back({"the parameter file this run reads (-A)", argv[i] + 2});
        else if (argv[i][1] == 'D')
            files.push_back({"the coupling file this run reads (-D)", argv[i] + 2});
    }
    // i has stopped at the first argument without a hyphen, the structure; later arguments are not
    // listed.
    if (i < argc) files.push_back({structure_role, argv[i]});
    return files;
}

int run_threads(const LongOptions& options, Diagnostics& diagnostics) {
    const int cores = available_cores();
    // 0 means --threads was not given.
    if (options.threads <= 0) return cores;
    // Computed in long long so the product cannot overflow int. With 8 cores the ceiling is 32:
    // --threads=32 is kept, --threads=100 gives 32 and a note.
    const long long ceiling = static_cast<long long>(max_threads_per_core) * cores;
    if (options.threads <= ceiling) return options.threads;
    diagnostics.note(format("--threads=%d is more than %d threads for each of the %d processors "
                            "available: %lld threads are used",
                            options.threads, max_threads_per_core, cores, ceiling),
                     DiagnosticCode::threads_capped);
    return static_cast<int>(ceiling);
}

std::vector<RunFile> output_files(const LongOptions& options, int argc, char** argv) {
    std::vector<RunFile> files;
    for (int i = 1; i < argc && argv[i][0] == '-'; ++i)
        if (argv[i][1] == 'O' && argv[i][2] != '\0') files.push_back({"O", argv[i] + 2});
    // "-" is standard output and names no file to compare.
    if (!options.json.empty() && options.json != "-") files.push_back({"json", options.json});
    if (!options.plot.empty()) files.push_back({"plot", options.plot});
    if (!options.write_couplings.empty())
        files.push_back({"write-couplings", options.write_couplings});
    add_view_files(options, files);
    return files;
}

// Two passes: the first compares all outputs with the inputs, the second also with the target of
// standard output, but without -O. `inputs` is taken by value because the second pass adds an
// entry to it.
void check_run_files(const std::vector<RunFile>& outputs, std::vector<RunFile> inputs) {
    check_outputs_apart(outputs, inputs);
    // -O writes nothing, so standard output may go to its file.
    std::vector<RunFile> written;
    for (const RunFile& f : outputs)
        if (f.name != "O") written.push_back(f);
    // Standard output has no path to give here, so the entry carries its descriptor instead.
    inputs.push_back({"where standard output goes", "", STDOUT_FILENO});
    check_outputs_apart(written, inputs);
}

OutputRequest check_output_options(const LongOptions& options, int argc, char** argv) {
    OutputRequest r;
    r.json = options.json;
    r.plot = options.plot;
    r.errors = options.errors;
    // 0 is a seed in its own right; a negative field means --seed was not given.
    r.seed = options.seed >= 0 ? static_cast<std::uint64_t>(options.seed) : default_replica_seed;
    r.verbose = options.verbose;
    // Couplings may come from -D or from --couplings; either satisfies --plot and --errors.
    const bool couplings = has_couplings_option(argc, argv) || !options.couplings.empty();
    if (!r.json.empty() && r.json != "-") check_output_path("json", r.json);
    if (!options.write_couplings.empty())
        check_output_path("write-couplings", options.write_couplings);
    if (!r.plot.empty()) {
        if (!couplings)
            fatal_exit(
                "kavo: --plot needs measured couplings (-D[coupling-file]): it plots "
                "predicted against measured couplings\n");
        if (!plot_format_of(r.plot))
            fatal_exit(
                format("kavo: --plot file '%s' must end in .svg, .png or .pdf\n", r.plot.c_str()));
        check_output_path("plot", r.plot);
    }
    std::vector<RunFile> inputs = input_files(argc, argv);
    // An entry may read FILE:SET, so the path is taken from the parsed source and not from the raw
    // text.
    for (const std::string& c : options.couplings)
        inputs.push_back({"a coupling file this run reads (--couplings)", coupling_source(c).path});
    if (!options.tensor.empty())
        inputs.push_back({"the tensor file this run reads (--tensor)", options.tensor});
    // The paths of --json, --write-couplings and --plot have each been checked on their own by
    // now; this compares them with one another and with the inputs.
    check_run_files(output_files(options, argc, argv), inputs);
    if (r.errors > 0 && !couplings)
        fatal_exit(
            "kavo: --errors needs measured couplings (-D[coupling-file]) for the fit "
            "it repeats\n");
    r.views = check_view_options(options, couplings);
    return r;
}

}  // namespace kavo

#include "cli/batch.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "cli/batch_list.h"
#include "cli/command_line_notes.h"
#include "cli/console.h"
#include "cli/options.h"
#include "cli/predict.h"
#include "cli/prompts.h"
#include "cli/run_outputs.h"
#include "core/error.h"
#include "core/file.h"
#include "core/parallel.h"
#include "core/progress.h"
#include "core/version.h"
#include "input/parameter_file.h"
#include "report/json_report.h"
#include "report/output_file.h"
#include "run/settings_rules.h"

namespace kavo {

namespace {

// A growing in-memory stream: what one structure would print.
class Capture {
public:
    Capture() : file_(open_memstream(&data_, &size_)) {
        if (!file_) throw std::bad_alloc();
    }
    ~Capture() {
        if (file_) std::fclose(file_);
        std::free(data_);
    }
    Capture(const Capture&) = delete;
    Capture& operator=(const Capture&) = delete;
    std::FILE* file() { return file_; }
    std::string text() {
        std::fflush(file_);
        return std::string(data_, size_);
    }

private:
    char* data_ = nullptr;
    std::size_t size_ = 0;
    std::FILE* file_;
};

// What became of one structure: its standard output and standard error as
// a run of its own would print them (without the banner).
struct Outcome {
    int status = 0;
    std::string out, err;
    std::string json;  // the JSON line, with --json
};

struct Batch {
    const LongOptions& options;
    Settings settings;
    std::string default_couplings;  // -D: for entries that name none
    int threads_each = 1;
    OutputRequest request;  // of each structure: --errors, --seed, --verbose
    bool json = false;      // --json given: one line per structure
};

// The line of a structure: its run's document (when it got that far) with
// the structure's path and status, and for a failure the error text.
std::string json_line(const BatchEntry& entry, int status, const std::string& error,
                      std::optional<nlohmann::json> doc, const std::vector<Diagnostic>& notes) {
    nlohmann::json line = nlohmann::json::object();
    if (doc) {
        line = std::move(*doc);
    } else {
        line["format_version"] = json_format_version;
        line["kavo_version"] = kavo_version;
        line["diagnostics"] = diagnostics_json(notes);
    }
    line["structure"] = entry.structure;
    line["list_line"] = entry.line;
    line["status"] = status;
    if (status != 0) line["error"] = error;
    return line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

constexpr const char* memory_text =
    "run-time error...\nNot enough memory ...\n...now exiting to system...\n";

// The coupling file as -D opens it, with -D's message.
FilePtr open_couplings(const std::string& name) {
    FilePtr f(std::fopen(name.c_str(), "r"));
    if (!f)
        fatal_exit("\n\nrun-time error:   unable to open file '" + name + "'\n" +
                   "exiting to system...\n");
    return f;
}

Outcome run_entry(const Batch& batch, const BatchEntry& entry) {
    Outcome o;
    Capture out, err;
    Diagnostics diagnostics = stream_diagnostics(batch.options.quiet, out.file(), err.file());
    std::optional<nlohmann::json> doc;
    std::string error;
    try {
        RunOutputs outputs(batch.request, batch.threads_each, diagnostics);
        outputs.capture(out.file(), err.file());
        StructureJob job;
        job.settings = batch.settings;
        job.structure = entry.structure;
        job.coupling_name = entry.couplings.value_or(batch.default_couplings);
        FilePtr couplings;
        if (!job.coupling_name.empty()) {
            couplings = open_couplings(job.coupling_name);
            job.coupling_file = couplings.get();
            job.with_couplings = true;
        }
        job.threads = batch.threads_each;
        job.progress = false;  // the batch has its own bar
        o.status = predict_structure(job, batch.options, diagnostics, outputs, out.file());
        doc = outputs.take_document();
    } catch (const Fatal& e) {
        o.status = 1;
        error = e.text();
        std::FILE* s = e.stream() == Stream::out ? out.file() : err.file();
        std::fwrite(e.text().data(), 1, e.text().size(), s);
    } catch (const std::bad_alloc&) {
        o.status = 1;
        error = memory_text;
        std::fputs(memory_text, err.file());
    }
    o.out = out.text();
    o.err = err.text();
    if (batch.json)
        o.json = json_line(entry, o.status, error, o.status == 0 ? std::move(doc) : std::nullopt,
                           diagnostics.entries());
    return o;
}

}  // namespace

int run_batch(const LongOptions& long_options, int argc, char** argv) {
    // --json=-: standard output holds the JSON Lines alone.
    const bool json_out = long_options.json == "-";
    if (!long_options.json.empty() && !json_out) check_output_path("json", long_options.json);
    if (!long_options.plot.empty())
        fatal_exit("kavo: --plot draws one run; a batch writes its couplings in --json\n");
    OptionState options;
    Diagnostics diagnostics = console_diagnostics(long_options.quiet);
    if (!json_out) legal_notice();
    note_command_line(argc, argv, diagnostics);
    const int no_options = read_flags(argc, argv, options);
    Aufruf_Check(2, argc - no_options, nerror);

    // Settings from the parameter file or the defaults: a batch asks nothing.
    Batch batch{long_options, Settings{}, "", 1, {}, !long_options.json.empty()};
    batch.request.errors = long_options.errors;
    batch.request.seed = long_options.seed >= 0 ? static_cast<std::uint64_t>(long_options.seed)
                                                : default_replica_seed;
    batch.request.verbose = long_options.verbose;
    FilePtr parameter_file = std::move(options.files[1]);
    if (parameter_file) {
        FilePtr no_input(std::tmpfile());
        read_auto(parameter_file.get(), batch.settings, no_input.get(), diagnostics,
                  option_file_name(argc, argv, 'A'));
    }
    parameter_file.reset();
    const Settings checked = effective_settings(batch.settings);
    if (uses_residue_list(checked.select_flag) || uses_atom_type_list(checked.select_flag))
        fatal_exit(
            format("kavo: --batch reads nothing from standard input, but SELECT_FLAG %d "
                   "asks there for lists: use SELECT_FLAG 0 in a batch\n",
                   checked.select_flag));
    if (options.flags[3] == 1) batch.default_couplings = option_file_name(argc, argv, 'D');
    options.files[3].reset();

    const std::vector<BatchEntry> entries = read_batch_list(argv[no_options + 1]);
    const int threads = long_options.threads > 0 ? long_options.threads : available_cores();
    const std::size_t n = entries.size();
    // Structures side by side; threads left over go into each structure.
    const int at_once =
        static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(threads), n));
    batch.threads_each = std::max(1, threads / at_once);
    ThreadPool pool(at_once);
    std::fflush(stdout);

    // The lines go to a temporary beside the file, renamed at the end.
    std::FILE* json = json_out ? stdout : nullptr;
    FilePtr json_file;
    const std::string json_temporary = long_options.json + ".part";
    if (batch.json && !json_out) {
        json_file.reset(std::fopen(json_temporary.c_str(), "w"));
        if (!json_file)
            fatal_exit(format("kavo: cannot write --json file '%s'\n", long_options.json.c_str()));
        json = json_file.get();
    }

    std::size_t failed = 0;
    Progress progress("kavo --batch", n, progress_terminal());
    ordered_for_each(
        &pool, n,
        [&](std::size_t i) {
            Outcome o = run_entry(batch, entries[i]);
            progress.step();
            return o;
        },
        [&](std::size_t i, Outcome&& o) {
            const std::string head = "\n==> " + entries[i].structure + " <==\n";
            if (json) {
                std::fwrite(o.json.data(), 1, o.json.size(), json);
                std::fflush(json);
            }
            if (!json_out) {
                std::fwrite(head.data(), 1, head.size(), stdout);
                std::fwrite(o.out.data(), 1, o.out.size(), stdout);
                std::fflush(stdout);
            }
            if (!o.err.empty() || o.status != 0) {
                progress.clear_line();
                std::fwrite(head.data(), 1, head.size(), stderr);
                std::fwrite(o.err.data(), 1, o.err.size(), stderr);
                std::fflush(stderr);
            }
            failed += o.status != 0;
        });
    progress.clear_line();
    if (json_file) {
        const bool written = std::ferror(json_file.get()) == 0;
        json_file.reset();
        if (!written || std::rename(json_temporary.c_str(), long_options.json.c_str()) != 0) {
            std::remove(json_temporary.c_str());
            fatal_exit(format("kavo: cannot write --json file '%s'\n", long_options.json.c_str()));
        }
    }
    std::fprintf(stderr, "kavo --batch: %zu structures, %zu failed\n", n, failed);
    std::fflush(stderr);
    return failed > 0 ? 1 : 0;
}

}  // namespace kavo

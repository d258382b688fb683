#include "cli/batch.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <new>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "cli/batch_list.h"
#include "cli/command_line_notes.h"
#include "cli/console.h"
#include "cli/fitting_options.h"
#include "cli/options.h"
#include "cli/output_options.h"
#include "cli/preamble.h"
#include "cli/predict.h"
#include "cli/prompts.h"
#include "cli/run_outputs.h"
#include "cli/view_outputs.h"
#include "core/error.h"
#include "core/file.h"
#include "core/parallel.h"
#include "core/progress.h"
#include "core/version.h"
#include "input/parameter_file.h"
#include "input/parameter_notes.h"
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
    if (entry.line > 0) line["list_line"] = entry.line;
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
    if (!entry.fault.empty()) {
        o.status = 1;
        o.err = entry.fault;
        if (batch.json) o.json = json_line(entry, 1, entry.fault, std::nullopt, {});
        return o;
    }
    Capture out, err;
    Diagnostics diagnostics = stream_diagnostics(batch.options.quiet, out.file(), err.file());
    std::optional<nlohmann::json> doc;
    std::string error;
    try {
        RunOutputs outputs(batch.request, diagnostics);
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

// The signals that end a batch (Ctrl-C, kill, a closed terminal) wait
// while the output of one structure is being written, so that no line is
// cut; at any other moment they end the run at once. Either way the process
// ends by the signal, with its status.
std::atomic<int> write_state{0};  // 0: idle, 1: writing, else: the signal that waits
constexpr int ending_signals[] = {SIGINT, SIGTERM, SIGHUP};

[[noreturn]] void end_by(int signal_number) {
    std::signal(signal_number, SIG_DFL);
    // Inside its handler the signal is blocked: let it through.
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, signal_number);
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    std::raise(signal_number);
    std::_Exit(128 + signal_number);
}

extern "C" void on_ending_signal(int signal_number) {
    int writing = 1;
    if (write_state.compare_exchange_strong(writing, signal_number)) return;
    end_by(signal_number);
}

class SignalGuard {
public:
    SignalGuard() {
        struct sigaction action {};
        action.sa_handler = on_ending_signal;
        sigemptyset(&action.sa_mask);
        for (size_t i = 0; i < std::size(ending_signals); ++i) {
            sigaction(ending_signals[i], nullptr, &saved_[i]);
            // A signal ignored from the start (nohup, a background job)
            // stays ignored.
            if (saved_[i].sa_handler != SIG_IGN) sigaction(ending_signals[i], &action, nullptr);
        }
    }
    ~SignalGuard() {
        for (size_t i = 0; i < std::size(ending_signals); ++i)
            sigaction(ending_signals[i], &saved_[i], nullptr);
    }
    SignalGuard(const SignalGuard&) = delete;
    SignalGuard& operator=(const SignalGuard&) = delete;

private:
    struct sigaction saved_[std::size(ending_signals)]{};
};

// While it lives, the ending signals wait; at its end one that came is let
// go.
class Writing {
public:
    Writing() { write_state.store(1); }
    ~Writing() {
        const int waiting = write_state.exchange(0);
        if (waiting > 1) end_by(waiting);
    }
    Writing(const Writing&) = delete;
    Writing& operator=(const Writing&) = delete;
};

void write_stdout(const std::string& text) { write_standard_output(STDOUT_FILENO, text); }

// What identifies an entry among the lines of an earlier run of the list.
std::string entry_key(const std::string& structure, int line) {
    return structure + '\n' + std::to_string(line);
}

struct Resumed {
    std::set<std::string> done;
    std::size_t failed = 0;
};

// The entries whose lines an earlier run left in the output.
Resumed lines_already_written(const std::string& text) {
    Resumed r;
    size_t at = 0;
    while (at < text.size()) {
        const size_t end = text.find('\n', at);
        const auto doc = nlohmann::json::parse(text.substr(at, end - at), nullptr, false);
        at = end + 1;
        if (!doc.is_object() || !doc.contains("structure") || !doc["structure"].is_string())
            continue;
        const int line = doc.contains("list_line") && doc["list_line"].is_number_integer()
                             ? doc["list_line"].get<int>()
                             : 0;
        if (r.done.insert(entry_key(doc["structure"].get<std::string>(), line)).second &&
            doc.value("status", 1) != 0)
            ++r.failed;
    }
    return r;
}

std::string name_list(const std::vector<std::string>& names) {
    std::string s;
    for (size_t i = 0; i < names.size() && i < 8; ++i)
        s += (i == 0 ? "" : ", ") + printable(names[i]);
    if (names.size() > 8) s += format(" and %zu more", names.size() - 8);
    return s;
}

// The options a batch refuses before it reads anything.
void refuse_batch_options(const LongOptions& long_options, bool json_to_file) {
    if (json_to_file) check_output_path("json", long_options.json);
    if (!long_options.plot.empty())
        fatal_exit("kavo: --plot draws one run; a batch writes its couplings in --json\n");
    refuse_fitting_options(long_options, "--batch");
    if (long_options.resume && (!json_to_file || resolve_output("json", long_options.json).special))
        fatal_exit(
            "kavo: --resume needs --json=FILE naming a regular file: it keeps the lines "
            "already in that file and runs the structures that have none\n");
    refuse_views_in_batch(long_options);
}

// What the structures of a batch share: the settings, the couplings of -D
// and what each run writes.
Batch batch_of(const LongOptions& long_options, const Preamble& preamble, int argc, char** argv) {
    Batch batch{long_options, preamble.settings, "", 1, {}, !long_options.json.empty()};
    batch.request.errors = long_options.errors;
    batch.request.seed = long_options.seed >= 0 ? static_cast<std::uint64_t>(long_options.seed)
                                                : default_replica_seed;
    batch.request.verbose = long_options.verbose;
    const int flag = batch.settings.select_flag;
    if (uses_residue_list(flag) || uses_atom_type_list(flag))
        fatal_exit(
            format("kavo: --batch reads nothing from standard input, but SELECT_FLAG %d "
                   "asks there for lists: use SELECT_FLAG 0 in a batch\n",
                   flag));
    if (preamble.options.flags[3] == 1) batch.default_couplings = option_file_name(argc, argv, 'D');
    return batch;
}

// The structures of a folder (a note names the files left out) or of a list.
std::vector<BatchEntry> batch_entries(const std::string& source, const LongOptions& long_options,
                                      Diagnostics& diagnostics) {
    std::error_code ec;
    if (!std::filesystem::is_directory(source, ec)) {
        InputLimits limits;
        if (long_options.max_input > 0) limits.max_bytes = long_options.max_input;
        return read_batch_list(source, limits);
    }
    std::vector<std::string> left_out;
    std::vector<BatchEntry> entries = read_batch_folder(source, left_out);
    if (!left_out.empty())
        diagnostics.note(format("%s: %zu file%s without a structure file's ending left out "
                                "(endings taken: %s, each also with .gz): ",
                                source.c_str(), left_out.size(), left_out.size() == 1 ? "" : "s",
                                structure_endings().c_str()) +
                             name_list(left_out),
                         DiagnosticCode::batch_files_left_out, DiagnosticSubject::at(source));
    return entries;
}

// No output may be a file the batch reads.
void check_batch_files(const LongOptions& long_options, int argc, char** argv,
                       const std::vector<BatchEntry>& entries) {
    std::vector<RunFile> inputs = input_files(argc, argv, "the batch list this run reads");
    for (const BatchEntry& e : entries) {
        if (!e.fault.empty()) continue;
        const std::string where = e.line > 0 ? format(" (list line %d)", e.line) : "";
        inputs.push_back({"a structure file of the batch" + where, e.structure});
        if (e.couplings) inputs.push_back({"a coupling file of the batch" + where, *e.couplings});
    }
    check_run_files(output_files(long_options, argc, argv), inputs);
}

// The entries to run: those without a line in the file already.
std::vector<std::size_t> entries_to_run(const std::vector<BatchEntry>& entries,
                                        const Resumed& resumed, const LongOptions& long_options,
                                        Diagnostics& diagnostics) {
    std::vector<std::size_t> todo;
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (!resumed.done.count(entry_key(entries[i].structure, entries[i].line)))
            todo.push_back(i);
    const std::size_t n = entries.size(), skipped = n - todo.size();
    if (long_options.resume)
        diagnostics.note(format("--resume: %zu of %zu structures have their lines in %s already; "
                                "%zu to run",
                                skipped, n, long_options.json.c_str(), todo.size()),
                         DiagnosticCode::batch_resume, DiagnosticSubject::at(long_options.json));
    return todo;
}

// Runs the entries side by side on `threads`, each one's output written in
// the list's order as soon as it and those before it are done; returns how
// many failed.
std::size_t run_entries(Batch& batch, const std::vector<BatchEntry>& entries,
                        const std::vector<std::size_t>& todo, int threads, LineOutput* lines,
                        bool json_out) {
    // Structures side by side; threads left over go into each structure.
    const int at_once = static_cast<int>(std::max<std::size_t>(
        1, std::min<std::size_t>(static_cast<std::size_t>(threads), todo.size())));
    batch.threads_each = std::max(1, threads / at_once);
    ThreadPool pool(at_once);
    check_standard_output();

    std::size_t failed = 0;
    SignalGuard signals;
    Progress progress("kavo --batch", todo.size(), progress_terminal());
    ordered_for_each(
        &pool, todo.size(),
        [&](std::size_t k) {
            Outcome o = run_entry(batch, entries[todo[k]]);
            progress.step();
            return o;
        },
        [&](std::size_t k, Outcome&& o) {
            const BatchEntry& e = entries[todo[k]];
            const std::string head = "\n==> " + e.structure + " <==\n";
            Writing writing;
            if (lines)
                lines->append(o.json);
            else if (json_out)
                write_stdout(o.json);
            if (!json_out) write_stdout(head + o.out);
            if (!o.err.empty() || o.status != 0) {
                progress.clear_line();
                std::fwrite(head.data(), 1, head.size(), stderr);
                std::fwrite(o.err.data(), 1, o.err.size(), stderr);
                std::fflush(stderr);
            }
            failed += o.status != 0;
        });
    progress.clear_line();
    return failed;
}

}  // namespace

int run_batch(const LongOptions& long_options, int argc, char** argv) {
    // --json=-: standard output holds the JSON Lines alone.
    const bool json_out = long_options.json == "-";
    const bool json_to_file = !long_options.json.empty() && !json_out;
    refuse_batch_options(long_options, json_to_file);
    Diagnostics diagnostics = console_diagnostics(long_options.quiet);
    // Settings from the parameter file or the defaults: a batch asks nothing.
    Preamble preamble = read_preamble(argc, argv, diagnostics, nullptr, !json_out);
    Batch batch = batch_of(long_options, preamble, argc, argv);
    preamble.options.files[3].reset();

    const std::vector<BatchEntry> entries =
        batch_entries(argv[preamble.no_options + 1], long_options, diagnostics);
    check_batch_files(long_options, argc, argv, entries);

    // The lines go straight into the file, each as soon as it is complete.
    std::unique_ptr<LineOutput> lines;
    Resumed resumed;
    if (json_to_file) {
        lines = std::make_unique<LineOutput>("json", long_options.json, long_options.resume);
        resumed = lines_already_written(lines->existing());
    }
    const std::vector<std::size_t> todo =
        entries_to_run(entries, resumed, long_options, diagnostics);
    const int threads = run_threads(long_options, diagnostics);
    std::size_t failed = run_entries(batch, entries, todo, threads, lines.get(), json_out);
    if (lines) lines->close();
    failed += resumed.failed;
    std::fprintf(stderr, "kavo --batch: %zu structures, %zu failed\n", entries.size(), failed);
    std::fflush(stderr);
    return failed > 0 ? 1 : 0;
}

}  // namespace kavo

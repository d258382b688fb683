// The outputs of --json, --plot and --verbose around one run of the command
// line: a hook called by the report observer and a finish step.
#pragma once

#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "cli/output_options.h"
#include "core/diagnostics.h"
#include "report/json_report.h"
#include "report/run_summary.h"
#include "run/ensemble.h"
#include "run/run.h"

namespace kavo {

// With --json=-, standard output carries the document alone: until the
// guard ends, whatever the run writes to standard output goes to standard
// error instead (banner, prompts, messages).
class StdoutToStderr {
public:
    StdoutToStderr();
    ~StdoutToStderr();
    StdoutToStderr(const StdoutToStderr&) = delete;
    StdoutToStderr& operator=(const StdoutToStderr&) = delete;
    // Writes `text` to the real standard output.
    void write(const std::string& text);

private:
    int saved_ = -1;
};

class RunOutputs {
public:
    RunOutputs(const OutputRequest& request, Diagnostics& diagnostics);
    ~RunOutputs();

    const OutputRequest& request() const { return request_; }
    // false with --json=-: the text report is left out.
    bool text_report() const { return request_.json != "-"; }
    void set_inputs(const JsonInputs& inputs) { inputs_ = inputs; }
    // The views of the molecule (--rotated, ...) need the structure's names.
    bool wants_molecule() const { return request_.views.any(); }
    void set_molecule(Molecule molecule) { molecule_ = std::move(molecule); }

    // Before the report's first section: the --verbose summary.
    void before_stage(RunStage stage, const RunResult& r);
    // The run has ended: JSON and plot files (of the ensemble's sections and
    // members with --ensemble).
    void finish(const RunResult& r, const EnsembleResult* ensemble = nullptr);

    // For a batch: sections and the summary go to these streams, and the
    // JSON document is kept for take_document() instead of written.
    void capture(std::FILE* out, std::FILE* err);
    std::optional<nlohmann::json> take_document() { return std::move(document_); }

private:
    OutputRequest request_;
    Diagnostics& diagnostics_;
    std::unique_ptr<StdoutToStderr> redirect_;
    std::chrono::steady_clock::time_point start_;
    JsonInputs inputs_;
    bool summarised_ = false;
    std::FILE* out_ = stdout;
    std::FILE* err_ = stderr;
    bool keep_ = false;
    std::optional<nlohmann::json> document_;
    Molecule molecule_;
};

}  // namespace kavo

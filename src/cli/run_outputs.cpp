/*
 * Wraps one run's extra outputs around it: the constructor may divert standard output,
 * before_stage prints the verbose summary ahead of the tensor stage, and finish writes plot, views
 * and JSON in that order. The JSON document is built last because the views are handed the file
 * list and the diagnostics that it then reports. In a batch, capture must come before both steps,
 * since it sets their streams and makes finish keep the document in memory.
 */
#include "cli/run_outputs.h"

#include <unistd.h>

#include <cmath>
#include <cstdio>

#include "core/error.h"
#include "input/coupling_types.h"
#include "report/output_file.h"
#include "report/plot.h"

namespace kavo {

namespace {

PlotPanel panel_of(const std::string& title, const Comparison& c) {
    PlotPanel p;
    p.title = title;
    // measured_nh and predicted_nh hold the measured couplings with a vector,
    // in row order, on the N-H scale: the points of the statistics.
    size_t k = 1;
    for (const auto& row : c.rows) {
        // k advances only on rows that pass the filter scale_to_nh used to fill these vectors, so
        // points and types stay paired. If rows 1 and 3 pass, they take slots 1 and 2.
        if (!row.measured || !row.has_vector || k >= c.measured_nh.size()) continue;
        p.points.push_back({c.measured_nh[k], c.predicted_nh[k], row.type});
        ++k;
    }
    p.n = c.n_statistics();
    // Below 3 couplings there are no statistics: a panel of 2 points still shows n = 2, with r and
    // Q as NAN.
    p.r = c.statistics ? static_cast<double>(c.statistics->r) : NAN;
    p.q = c.statistics ? c.statistics->q_factor : NAN;
    return p;
}

}  // namespace

StdoutToStderr::StdoutToStderr() {
    // Text already buffered belongs to the real standard output, so it must leave before the
    // descriptor is switched.
    std::fflush(stdout);
    saved_ = dup(STDOUT_FILENO);
    if (saved_ >= 0) dup2(STDERR_FILENO, STDOUT_FILENO);
}

StdoutToStderr::~StdoutToStderr() {
    if (saved_ < 0) return;
    // Flushed while the descriptor still leads to standard error; later, leftover text would land
    // next to the JSON document.
    std::fflush(stdout);
    dup2(saved_, STDOUT_FILENO);
    close(saved_);
}

void StdoutToStderr::write(const std::string& text) {
    // If dup failed nothing was diverted, and STDOUT_FILENO is still the real output.
    write_standard_output(saved_ >= 0 ? saved_ : STDOUT_FILENO, text);
}

RunOutputs::RunOutputs(const OutputRequest& request, Diagnostics& diagnostics)
    : request_(request), diagnostics_(diagnostics), start_(std::chrono::steady_clock::now()) {
    if (request_.json == "-") redirect_ = std::make_unique<StdoutToStderr>();
}

RunOutputs::~RunOutputs() = default;

void RunOutputs::capture(std::FILE* out, std::FILE* err) {
    out_ = out;
    err_ = err;
    keep_ = true;
}

void RunOutputs::before_stage(RunStage stage, const RunResult& r) {
    if (!request_.verbose || summarised_ || stage != RunStage::tensor) return;
    summarised_ = true;
    RunSummary s;
    s.structure = inputs_.structure;
    s.structure_format = inputs_.structure_format;
    s.gzip = inputs_.gzip;
    s.models = inputs_.models;
    s.chains = inputs_.chains;
    s.atoms_read = r.counts.atoms_read;
    s.atoms_kept = r.counts.atoms_in_model;
    s.medium = r.settings.liquid_type;
    s.concentration = r.settings.concentration;
    s.orientations = r.counts.orientations;
    s.positions = r.counts.bilayer_positions + r.counts.rod_positions;
    if (inputs_.couplings) {
        s.couplings = *inputs_.couplings;
        s.couplings_format = inputs_.couplings_format.value_or("?");
        s.couplings_read = r.couplings.n();
        // Coupling records count from 1; the comparison adds 1 for a measured value and 0 for one
        // at or above the mark.
        for (int i = 1; i <= r.couplings.n(); ++i)
            s.couplings_measured += r.couplings.dc[i] < not_measured;
    }
    s.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    // Keeps report text written so far ahead of the summary when both streams end in the same
    // place.
    std::fflush(out_);
    std::fputs(run_summary_text(s).c_str(), err_);
    std::fflush(err_);
}

void RunOutputs::finish(const RunResult& r, const EnsembleResult* ensemble) {
    if (!request_.plot.empty() && r.comparison) {
        PlotData data;
        data.title = plot_title(inputs_.structure, r.settings);
        data.panels.push_back(
            panel_of(prediction_panel_title(r.electrostatics.has_value()), *r.comparison));
        if (r.svd) data.panels.push_back(panel_of("SVD fit", r.svd->comparison));
        write_plot(request_.plot, data);
    }
    nlohmann::json files = nlohmann::json::array();
    if (request_.views.any()) {
        // The same condition as for write_plot above, so the list names the plot only if it was
        // written.
        if (!request_.plot.empty() && r.comparison)
            files.push_back({{"option", "plot"}, {"path", request_.plot}});
        write_views(request_.views, molecule_, r, inputs_, diagnostics_, files);
    }
    if (!request_.json.empty() || keep_) {
        nlohmann::json doc = ensemble
                                 ? ensemble_run_json(*ensemble, inputs_, diagnostics_.entries())
                                 : run_json(r, inputs_, diagnostics_.entries());
        if (request_.views.any()) doc["files"] = std::move(files);
        // Keeping the document takes precedence over printing it. In the redirected case, the
        // replace handler substitutes invalid UTF-8, on which dump would otherwise throw.
        if (keep_)
            document_ = std::move(doc);
        else if (redirect_)
            redirect_->write(doc.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) +
                             "\n");
        else
            write_json(request_.json, doc);
    }
}

}  // namespace kavo

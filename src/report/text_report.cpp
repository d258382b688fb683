/*
 * Writes the text report by mapping each run stage to the printer of its section. As an observer
 * the class is called stage by stage; print_text_report feeds the same method from a finished
 * result, so both ways share one set of formats. Nothing is remembered between calls, so the
 * sections come out in the order of the calls.
 */
#include "report/text_report.h"

#include "report/coupling_report.h"
#include "report/svd_report.h"
#include "report/tensor_report.h"
#include "report/uncertainty_report.h"

namespace kavo {

// The stages that print comparison or SVD results dereference r.comparison, r.svd and
// r.svd->uncertainty unchecked, so each must be set before its stage is reported.
void TextReport::stage_done(RunStage stage, const RunResult& r) {
    const int pr_eigen = r.settings.pr_eigen;
    switch (stage) {
    case RunStage::couplings:
    case RunStage::frame:
    case RunStage::medium:
    case RunStage::svd_couplings:
        break;  // nothing of the report
    case RunStage::simulation:
        std::fprintf(out_, "\nSimulation\n");
        std::fprintf(out_, "==========\n");
        break;
    case RunStage::tensor:
        print_tensor(r.tensor, pr_eigen, r.saupe, out_);
        break;
    case RunStage::comparison_rows:
    case RunStage::svd_comparison_rows:
        // The heading has a stage of its own ahead of the body, and both comparisons use the same
        // one.
        print_comparison_heading(out_);
        break;
    case RunStage::comparison:
        print_comparison_body(*r.comparison, out_, options_.statistics);
        break;
    case RunStage::svd_start:
        print_svd_heading(out_);
        break;
    case RunStage::svd_fit:
        print_svd_fit(r.svd->fit, out_);
        break;
    case RunStage::svd_tensor:
        print_tensor(r.svd->tensor, pr_eigen, r.svd->fit.saupe, out_);
        break;
    case RunStage::svd_comparison:
        print_comparison_body(r.svd->comparison, out_, options_.statistics);
        break;
    case RunStage::svd_uncertainty:
        std::fputs(uncertainty_section(*r.svd->uncertainty).c_str(), out_);
        std::fflush(out_);
        break;
    case RunStage::analysis:
        print_set_analysis(r.analysis, options_, pr_eigen, out_);
        break;
    case RunStage::media:
        print_further_media(r, options_, out_);
        break;
    }
}

void print_text_report(const RunResult& r, std::FILE* out, const TextOptions& options) {
    TextReport report(out, options);
    report.stage_done(RunStage::simulation, r);
    report.stage_done(RunStage::tensor, r);
    // Without a comparison the report ends after the tensor; the SVD, analysis and further media
    // sections are not reached.
    if (!r.comparison) return;
    report.stage_done(RunStage::comparison_rows, r);
    report.stage_done(RunStage::comparison, r);
    if (r.svd) {
        for (RunStage s : {RunStage::svd_start, RunStage::svd_fit, RunStage::svd_tensor,
                           RunStage::svd_comparison_rows, RunStage::svd_comparison})
            report.stage_done(s, r);
        if (r.svd->uncertainty) report.stage_done(RunStage::svd_uncertainty, r);
    }
    // The analysis follows whether or not there was an SVD fit.
    report.stage_done(RunStage::analysis, r);
    if (!r.more_media.empty()) report.stage_done(RunStage::media, r);
}

}  // namespace kavo

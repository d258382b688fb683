#include "cli/ensemble_command.h"

#include <exception>

#include "cli/run_notes.h"
#include "cli/run_outputs.h"
#include "report/text_report.h"

namespace kavo {

void EnsembleMessages::replay(const Diagnostics& model, bool first) {
    for (const Diagnostic& d : model.entries()) {
        const bool fresh = seen_.insert(d.text).second;
        if (first || fresh) console_.emit(d.kind, d.stream, d.text);
    }
}

std::vector<EnsembleModel> read_ensemble_models(StructureSource& source,
                                                StructureSelection selection,
                                                EnsembleMessages& messages) {
    std::vector<EnsembleModel> models;
    selection.ensemble = true;
    // With --model the ensemble is that one model.
    const std::vector<int> numbers =
        selection.model != 0 ? std::vector<int>{selection.model} : structure_models(source);
    for (int number : numbers) {
        selection.model = number;
        EnsembleModel m;
        m.number = number;
        Diagnostics read;
        StructureSummary summary;
        try {
            read_structure(source, selection, m.atoms, summary, read);
        } catch (...) {
            messages.replay(read, models.empty());
            throw;
        }
        note_unknown_names(source.name, read, 0, read);
        messages.replay(read, models.empty());
        models.push_back(std::move(m));
    }
    return models;
}

namespace {

// The members' messages as they come, then the ensemble's report.
class EnsembleReport final : public EnsembleObserver {
public:
    EnsembleReport(EnsembleMessages& messages, bool with_couplings, RunOutputs* outputs,
                   std::FILE* out)
        : messages_(messages), with_couplings_(with_couplings), outputs_(outputs), out_(out) {}
    void model_done(const EnsembleMember& m) override {
        messages_.replay(m.diagnostics, first_);
        first_ = false;
    }
    void ensemble_done(const EnsembleResult& r) override {
        if (outputs_ && !r.members.empty())
            outputs_->before_stage(RunStage::tensor, r.members[0].result);
        if (!outputs_ || outputs_->text_report()) {
            print_ensemble_table(r, with_couplings_, out_);
            print_text_report(r.ensemble, out_);
        }
        std::fflush(out_);
    }

private:
    EnsembleMessages& messages_;
    bool with_couplings_;
    RunOutputs* outputs_;
    std::FILE* out_;
    bool first_ = true;
};

}  // namespace

void print_ensemble_table(const EnsembleResult& r, bool with_couplings, std::FILE* out) {
    const size_t n = r.members.size();
    const std::string title = "Ensemble of " + std::to_string(n) + (n == 1 ? " model" : " models");
    std::fprintf(out, "\n%s\n%s\n", title.c_str(), std::string(title.size(), '=').c_str());
    std::fprintf(out, "model   atoms   Da(NH) [Hz]   R = Dr/Da%s\n",
                 with_couplings ? "   corr r       Q" : "");
    for (const EnsembleMember& m : r.members) {
        const RunResult& x = m.result;
        // As the tensor section prints them.
        const float da_hz = static_cast<float>(x.tensor.da_nh_hz);
        const float ratio = static_cast<float>(x.tensor.r);
        std::fprintf(out, "%5d   %5d   %11.1f   %9.3f", m.number, x.counts.atoms_in_model,
                     static_cast<double>(da_hz), static_cast<double>(ratio));
        if (with_couplings) {
            if (x.comparison && x.comparison->statistics)
                std::fprintf(out, "   %6.2f   %5.2f",
                             static_cast<double>(x.comparison->statistics->r),
                             x.comparison->statistics->q_factor);
            else
                std::fprintf(out, "        -       -");
        }
        std::fprintf(out, "\n");
    }
}

int report_ensemble(const RunInput& input, std::vector<EnsembleModel> models,
                    EnsembleMessages& messages, Diagnostics& console, std::FILE* out,
                    RunOutputs* outputs, bool progress) {
    EnsembleReport report(messages, input.couplings.has_value(), outputs, out);
    EnsembleResult r;
    {
        Progress bar("models", models.size(), progress ? progress_terminal() : nullptr);
        r = run_ensemble(input, std::move(models), console, &report, &bar);
    }
    if (outputs) outputs->finish(r.ensemble, &r);
    return 0;
}

}  // namespace kavo

#include "cli/ensemble_command.h"

#include "cli/run_outputs.h"

#include <exception>

#include "analysis/tensor_analysis.h"
#include "cli/run_notes.h"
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

class Replay final : public EnsembleObserver {
public:
    explicit Replay(EnsembleMessages& messages) : messages_(messages) {}
    void model_done(const EnsembleMember& m) override {
        messages_.replay(m.diagnostics, first_);
        first_ = false;
    }

private:
    EnsembleMessages& messages_;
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
        const double da = x.tensor.da;
        const float da_hz = static_cast<float>(da * da_to_nh_hz);
        const float ratio = da == 0.0 ? 0.0f : static_cast<float>(x.tensor.dr / da);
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
                    const std::string& coupling_name, EnsembleMessages& messages,
                    Diagnostics& console, std::FILE* out, RunOutputs* outputs, bool progress) {
    const Atoms first_atoms = models.empty() ? Atoms{} : models.front().atoms;
    Replay replay(messages);
    EnsembleResult r;
    {
        Progress bar("models", models.size(), progress ? progress_terminal() : nullptr);
        r = run_ensemble(input, std::move(models), &replay, &bar);
    }
    const RunResult& e = r.ensemble;
    if (input.couplings) {
        note_couplings_without_residue(coupling_name, e.couplings, first_atoms, console);
        note_svd_skipped(e.svd_couplings, console);
    }
    if (outputs && !r.members.empty()) outputs->before_stage(RunStage::tensor, r.members[0].result);
    if (!outputs || outputs->text_report()) {
        print_ensemble_table(r, input.couplings.has_value(), out);
        print_text_report(e, out);
    }
    std::fflush(out);
    if (outputs) {
        outputs->after_stage(RunStage::svd_comparison, e);
        outputs->finish(e, &r);
    }
    return 0;
}

}  // namespace kavo

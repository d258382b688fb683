/*
 * Reads the models of a structure one by one, then runs them as an ensemble and prints the result.
 * In both phases a model's messages are collected in its own Diagnostics and passed through
 * EnsembleMessages. Passing the same EnsembleMessages object to both functions makes a text seen
 * while reading count as seen during prediction. The observer prints members' messages as they
 * finish and the tables once at the end.
 */
#include "cli/ensemble_command.h"

#include <exception>

#include "cli/run_outputs.h"
#include "input/structure_notes.h"
#include "report/ensemble_report.h"
#include "report/text_report.h"

namespace kavo {

void EnsembleMessages::replay(const Diagnostics& model, bool first) {
    for (const Diagnostic& d : model.entries()) {
        // Inserted even when everything is printed, so the first model's texts are known when
        // later ones are compared. Two equal texts within the first model both appear.
        const bool fresh = seen_.insert(d.text).second;
        if (first || fresh) console_.emit(d.kind, d.stream, d.text, d.code, d.subject);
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
            // The messages gathered before the failure are shown first; otherwise they would be
            // lost with the local Diagnostics.
            messages.replay(read, models.empty());
            throw;
        }
        note_unknown_names(source.name, read, 0, read);
        // Has to precede push_back: an empty vector is what marks the first model.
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
        // The outputs get their tensor stage before any table is printed, with the first member's
        // result; the emptiness test guards members[0].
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

int report_ensemble(const RunInput& input, std::vector<EnsembleModel> models,
                    EnsembleMessages& messages, Diagnostics& console, std::FILE* out,
                    RunOutputs* outputs, bool progress) {
    EnsembleReport report(messages, input.couplings.has_value(), outputs, out);
    EnsembleResult r;
    {
        // The count is taken before the models are moved away. The inner block ends the bar before
        // the outputs are finished.
        Progress bar("models", models.size(), progress ? progress_terminal() : nullptr);
        r = run_ensemble(input, std::move(models), console, &report, &bar);
    }
    if (outputs) outputs->finish(r.ensemble, &r);
    return 0;
}

}  // namespace kavo

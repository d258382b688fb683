// --ensemble on the command line: every model of the structure read and
// predicted on its own, one line per model, then the ensemble's sections.
#pragma once

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "core/diagnostics.h"
#include "input/structure_reader.h"
#include "run/ensemble.h"
#include "run/run.h"

namespace kavo {

// Repeats a model's messages on the console: the first model's all, as its
// plain run prints them; of the later models only texts not seen before, so
// that each note on the ensemble stands once.
class EnsembleMessages {
public:
    explicit EnsembleMessages(Diagnostics& console) : console_(console) {}
    void replay(const Diagnostics& model, bool first);

private:
    Diagnostics& console_;
    std::set<std::string> seen_;
};

// Reads every model of the source (with the chains of `selection`).
std::vector<EnsembleModel> read_ensemble_models(StructureSource& source,
                                                StructureSelection selection,
                                                EnsembleMessages& messages);

class RunOutputs;

// Runs the ensemble and prints its report; returns the exit status. With
// `progress`, a bar counts the models on a terminal's standard error. With
// `outputs`, also what the output options ask for (--json, --errors, ...).
int report_ensemble(const RunInput& input, std::vector<EnsembleModel> models,
                    EnsembleMessages& messages, Diagnostics& console, std::FILE* out = stdout,
                    RunOutputs* outputs = nullptr, bool progress = false);

}  // namespace kavo

// The JSON of a trajectory run: one line per frame, and a summary that holds
// the averages over the frames and the sums they come from, so that the
// summaries of parts of a trajectory (jobs over frame ranges) merge exactly.
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/diagnostics.h"
#include "report/json_report.h"
#include "run/ensemble.h"
#include "run/run.h"

namespace kavo {

// {"frame": index, "time": ps, "simulation": {...} as run_json has it}, and
// with couplings the statistics of the frame's prediction and of its fit.
nlohmann::json frame_json(long long index, double time, const RunResult& r);

nlohmann::json ensemble_sums_json(const EnsembleSums& sums);

// The sums of a summary's "sums"; `couplings` are those of the run (as read
// again), whose records the sums follow. Fatal, naming `source`, when the
// document is not such sums or follows other couplings.
EnsembleSums ensemble_sums_from_json(const nlohmann::json& doc, const Couplings* couplings,
                                     const std::string& source);

// The summary: the ensemble's sections as run_json gives them, the couplings
// under the averaged tensor, `trajectory` (what was read) and the sums.
nlohmann::json trajectory_summary_json(const EnsembleAverages& averages, const EnsembleSums& sums,
                                       const JsonInputs& inputs, const nlohmann::json& trajectory,
                                       const std::vector<Diagnostic>& diagnostics);

}  // namespace kavo

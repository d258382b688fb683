// The JSON document of a run (--json), written with nlohmann/json. Numbers
// are at full double precision; a figure that is not finite becomes null.
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include <optional>

#include "comparison/coupling_comparison.h"
#include "comparison/sign_convention.h"
#include "comparison/uncertainty.h"
#include "core/diagnostics.h"
#include "core/records.h"
#include "core/settings.h"
#include "input/coupling_sets.h"
#include "run/ensemble.h"
#include "run/run.h"

namespace kavo {

// 2: `settings` as given, `effective_settings` as used.
inline constexpr int json_format_version = 2;

// A number, or null when it is not finite.
nlohmann::json json_number(double v);

// The statistics of a comparison with n couplings (null below 3).
nlohmann::json statistics_json(const std::optional<ComparisonStatistics>& st, int n);

// Da(NH), R, Da, Dr, eigenvalues, eigenvectors (one row per axis z, y, x)
// and the four Euler-angle triples.
nlohmann::json tensor_json(const TensorAnalysis& t);

// The order matrix of an order vector, rows x, y, z.
nlohmann::json order_matrix_json(const Saupe& saupe);

// Every parameter-file key (without its colon) with its value as given; a
// key not given whose default depends on the medium (MEDIUM_CHARGE) is null.
nlohmann::json settings_json(const Settings& given);

// Every key with the value the run used, and the quantities without a key.
nlohmann::json effective_settings_json(const EffectiveSettings& used);

nlohmann::json uncertainty_json(const FitUncertainty& u);

// Statistics and one row per coupling record of a comparison.
nlohmann::json comparison_json(const Comparison& c, const Couplings& couplings,
                               const EffectiveSettings& settings);

// The figures of two tensors side by side (comparison/tensor_agreement.h).
nlohmann::json agreement_json(const TensorAgreement& g);

// Every pair of two fitted tensors, numbered from `base` (0 for domains,
// 1 for media).
nlohmann::json pairs_json(const std::vector<TensorPair>& pairs, int base);

// The further media of a run (RunResult.more_media), each with its sections.
nlohmann::json media_json(const RunResult& r);

// What the run found for a coupling set beyond the plain fit.
nlohmann::json set_analysis_json(const SetAnalysis& a, const Couplings& couplings,
                                 const EffectiveSettings& settings);

// What the document says about the run's inputs beyond the RunResult.
struct JsonInputs {
    std::string structure, structure_format = "pdb";
    bool gzip = false;
    int models = 1;
    std::vector<std::string> chains;
    std::optional<std::string> couplings, couplings_format, rdc_set;
    bool flip_15n = false;
    std::vector<CouplingFileRead> coupling_files;  // every coupling file, in the order read
};

// One entry per member of an ensemble: model, atoms, tensor, statistics.
nlohmann::json ensemble_json(const EnsembleResult& e);

// The verdict on the 15N couplings' sign and its figures.
nlohmann::json sign_convention_json(const SignConventionCheck& check);

// The run's simulation: counts, order matrix, order vector, tensor and what
// the structure's preparation and the charged medium found.
nlohmann::json simulation_json(const RunResult& r);

// The whole document of a finished run.
nlohmann::json run_json(const RunResult& r, const JsonInputs& inputs,
                        const std::vector<Diagnostic>& diagnostics);

// The document of an ensemble run: the ensemble's sections as run_json gives
// them, and the members under "ensemble".
nlohmann::json ensemble_run_json(const EnsembleResult& e, const JsonInputs& inputs,
                                 const std::vector<Diagnostic>& diagnostics);

nlohmann::json diagnostics_json(const std::vector<Diagnostic>& entries);

// Writes the document to `path` ("-": standard output) with a final line end.
// A file goes through a temporary beside it; Fatal when it cannot be written.
void write_json(const std::string& path, const nlohmann::json& doc);

}  // namespace kavo

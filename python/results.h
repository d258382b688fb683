// The result objects of the Python module: copies of the run layer's
// figures (run/run.h) that the classes Tensor, Comparison, Fit, Result,
// Uncertainty and SignConvention present; nothing here computes a figure.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "bindings.h"
#include "comparison/coupling_comparison.h"
#include "comparison/sign_convention.h"
#include "comparison/uncertainty.h"
#include "core/diagnostics.h"
#include "run/run.h"

namespace kavo::python {

struct TensorObject {
    kavo::Saupe saupe{};
    kavo::TensorAnalysis tensor;
};

struct ComparisonObject {
    kavo::Comparison comparison;
    // Of a prediction or a given tensor against the couplings; none for a fit's.
    std::optional<kavo::SignConventionCheck> sign_convention;
    // Messages of the call that made it (compare()); inside a Result, the
    // Result holds them.
    std::vector<kavo::Diagnostic> diagnostics;
};

struct FitObject : TensorObject {
    kavo::SvdFit fit;
    ComparisonObject comparison;
    std::optional<kavo::FitUncertainty> uncertainty;
    std::vector<kavo::Diagnostic> diagnostics;  // of fit(); inside a Result, the Result holds them
    // As the JSON document: "analysis", "media", "media_angles" (null: none).
    nlohmann::json analysis, media, media_angles;
};

struct ResultObject : TensorObject {
    kavo::RunCounts counts;
    kavo::EffectiveSettings settings;
    std::optional<ComparisonObject> comparison;
    std::optional<FitObject> fit;
    int svd_couplings = 0;
    std::vector<kavo::Diagnostic> diagnostics;
    // The whole result, for write_views (views.cpp).
    std::shared_ptr<const kavo::RunResult> run;
    nlohmann::json analysis, media, media_angles;  // as FitObject's
};

// The figures of a run's result and its messages.
ResultObject result_of(kavo::RunResult&& r, const kavo::Diagnostics& diagnostics);
FitObject fit_of(kavo::FittedTensor&& f);

// An order vector from a result, a 3x3 order matrix or the five values.
kavo::Saupe saupe_of(const py::handle& tensor);

void bind_tensor(py::module_& m);
void bind_comparison(py::module_& m);
void bind_fit(py::module_& m);
void bind_result(py::module_& m);

}  // namespace kavo::python

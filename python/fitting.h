// The keywords of fit() and predict() beyond the plain fit (domains, fix,
// outliers, free_q, tensor), several media, and the run's further figures
// as the JSON document gives them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "bindings.h"
#include "couplings.h"
#include "run/run.h"

namespace kavo::python {

// The request from the keywords; ValueError or TypeError for a refused value.
kavo::FitRequest fit_request(const py::object& domains,
                             const std::optional<std::string>& predict_from, const py::object& fix,
                             const py::object& outliers, int free_q, const py::object& tensor,
                             std::uint64_t seed);

// One Couplings, or a list of them: each a medium of its own (the first
// medium first).
std::vector<const CouplingsObject*> media_of(const py::object& couplings);

// The couplings of further media into the run's input.
void add_media(kavo::RunInput& input, const std::vector<const CouplingsObject*>& media);

// The figures beyond the plain fit, as --json writes them: "analysis",
// "media" and "media_angles".
struct RunFigures {
    nlohmann::json analysis, media, media_angles;
};
RunFigures run_figures(const kavo::RunResult& r);

// A JSON value as Python objects (dict, list, float, ...; null as None).
py::object python_of(const nlohmann::json& value);

// The properties analysis, media and media_angles of Fit and Result.
template <typename Class>
void bind_figures(Class& cls) {
    using T = typename Class::type;
    cls.def_property_readonly(
        "analysis", [](const T& o) { return python_of(o.analysis); },
        "What the fitting keywords asked for, as the --json document's \"analysis\" (a dict:\n"
        "predicted_vs_fit, free_q, outliers, fixed, given, domains, domain_pairs,\n"
        "predicted_from; each None unless asked for or found), to the last bit; None\n"
        "without couplings.");
    cls.def_property_readonly(
        "media",
        [](const T& o) { return o.media.is_null() ? py::object(py::list()) : python_of(o.media); },
        "The further media of a list of couplings (one Couplings per medium), each as the\n"
        "--json document's \"media\" entries (file, comparison, fit, analysis); [] for one.");
    cls.def_property_readonly(
        "media_angles",
        [](const T& o) {
            return o.media_angles.is_null() ? py::object(py::list()) : python_of(o.media_angles);
        },
        "Every pair of the media's fitted tensors (media numbered from 1), as the --json\n"
        "document's \"media_angles\" (cosine, angle_deg, axis_deg, frame_deg, gdo and the\n"
        "ratios); [] for one medium.");
}

}  // namespace kavo::python

/*
 * Checks the loosely typed options of Python's calls and turns them into the library's requests,
 * and turns a run's results into figures for Python. fit_request takes the options one by one,
 * with a helper each for domains, outliers and a given tensor, and throws at the first one that
 * does not fit. media_of checks the couplings argument, and add_media appends the media after the
 * first to the run's input. On the way back run_figures collects JSON values, and python_of makes
 * Python objects of such values. No state is kept between calls.
 */
#include "fitting.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <utility>

#include "comparison/fixed_fit.h"
#include "core/error.h"
#include "core/file.h"
#include "core/numbers.h"
#include "input/bounded_input.h"
#include "input/tensor_file.h"
#include "report/json_report.h"
#include "results.h"
#include "selection/residue_selection.h"

namespace kavo::python {
namespace {

// A colon ends the name in the NAME:RANGES form, so a name cannot contain one. Names from a dict
// are held to the same rule, so that each domain can also be written in that form.
kavo::DomainRequest domain(const std::string& name, const std::string& ranges) {
    if (name.empty() || name.find_first_of(" \t:") != std::string::npos)
        throw py::value_error("a domain's name is not empty and has no blanks or colons: '" + name +
                              "'");
    const auto parsed = kavo::parse_residue_ranges(ranges);
    if (!parsed)
        throw py::value_error("domain " + name +
                              ": residue ranges are [CHAIN:]FIRST[-LAST], "
                              "comma-separated, such as 1-60 or A:61-120,B:5-9; "
                              "not '" +
                              ranges + "'");
    return {name, *parsed};
}

// Accepts a dict or a list of strings, keeps the order given, and returns an empty list for None.
std::vector<kavo::DomainRequest> domains_of(const py::object& domains) {
    std::vector<kavo::DomainRequest> out;
    if (domains.is_none()) return out;
    if (py::isinstance<py::dict>(domains)) {
        for (const auto& [name, ranges] : py::cast<py::dict>(domains))
            out.push_back(domain(py::cast<std::string>(name), py::cast<std::string>(ranges)));
    } else if (!PyUnicode_Check(domains.ptr())) {
        for (const std::string& d : py::cast<std::vector<std::string>>(domains)) {
            // The first colon ends the name and later ones belong to chains: "C:A:61-120" gives
            // the name "C" and the ranges "A:61-120".
            const size_t colon = d.find(':');
            if (colon == std::string::npos)
                throw py::value_error("a domain is NAME:RANGES, such as N:1-60; not '" + d + "'");
            out.push_back(domain(d.substr(0, colon), d.substr(colon + 1)));
        }
    } else {
        // Reached by a bare str such as "N:1-60", which is refused and not taken as a list of one.
        throw py::type_error(
            "domains is a dict of names and residue ranges, or a list of NAME:RANGES");
    }
    // Compares each name with those before it. Names must be unique because predict_from picks a
    // domain by name alone.
    for (size_t i = 0; i < out.size(); ++i)
        for (size_t j = 0; j < i; ++j)
            if (out[i].name == out[j].name)
                throw py::value_error("two domains are named '" + out[i].name + "'");
    return out;
}

// "grubbs" gives the default 0.05, "grubbs:0.01" gives 0.01, and a number is taken as the level
// itself.
double outlier_alpha(const py::object& outliers) {
    double alpha = 0.05;
    if (PyUnicode_Check(outliers.ptr())) {
        const std::string text = py::cast<std::string>(outliers);
        if (text != "grubbs") {
            // rfind with position 0 looks at the start of the text only, so this is a prefix test;
            // 7 is the length of "grubbs:".
            const auto a = text.rfind("grubbs:", 0) == 0
                               ? kavo::parse_double_field(std::string_view(text).substr(7))
                               : std::nullopt;
            if (!a)
                throw py::value_error("outliers is 'grubbs' or 'grubbs:ALPHA'; not '" + text + "'");
            alpha = *a;
        }
    } else {
        alpha = py::cast<double>(outliers);
    }
    // Written as a negation so that NaN, for which both comparisons are false, is refused too.
    // True converts to 1.0 and is refused as well, the limits being excluded.
    if (!(alpha > 0.0 && alpha < 1.0))
        throw py::value_error("the level of Grubbs' test lies between 0 and 1");
    return alpha;
}

// Text is tried as five numbers first and as a file name second, so a file whose name reads as
// such numbers is not opened. Anything that is not a str goes to saupe_of.
kavo::GivenTensorRequest given_tensor(const py::object& tensor) {
    if (!PyUnicode_Check(tensor.ptr())) return {"the tensor given", saupe_of(tensor)};
    const std::string text = py::cast<std::string>(tensor);
    if (const auto t = kavo::tensor_from_values(text)) return {t->description, t->saupe};
    kavo::FilePtr f(std::fopen(text.c_str(), "r"));
    if (!f)
        throw py::value_error(
            "tensor is a JSON file the program wrote, or the five numbers "
            "Da(NH),R,alpha,beta,gamma; cannot open '" +
            text + "': " + std::strerror(errno));
    std::string content;
    kavo::read_bounded(f.get(), text, "tensor file", kavo::InputLimits{}, content);
    const kavo::TensorSource t = kavo::tensor_from_json(content, text);
    return {t.description, t.saupe};
}

}  // namespace

// Builds the whole request or throws; the caller does not get one that is half filled. An option
// left at None or 0 leaves its field at the request's own default or sets it to 0.
kavo::FitRequest fit_request(const py::object& domains,
                             const std::optional<std::string>& predict_from, const py::object& fix,
                             const py::object& outliers, int free_q, const py::object& tensor,
                             std::uint64_t seed) {
    kavo::FitRequest r;
    r.domains = domains_of(domains);
    if (predict_from) {
        bool found = false;
        // Needs r.domains filled, so the domains are read first.
        for (const kavo::DomainRequest& d : r.domains) found = found || d.name == *predict_from;
        if (!found) throw py::value_error("predict_from names no domain: '" + *predict_from + "'");
        r.predict_from = *predict_from;
    }
    if (!fix.is_none()) {
        const auto v = py::cast<std::vector<double>>(fix);
        // The length is tested first, so v[0] and v[1] are read only when there are exactly two
        // numbers.
        if (v.size() != 2 || !kavo::fixed_magnitude_ok(v[0], v[1]))
            throw py::value_error(
                "fix is (Da(NH) in Hz, not 0, at most 10761.55 in size; R from 0 to 2/3), such as "
                "(10.3, 0.45)");
        r.fixed_da_nh_hz = v[0];
        r.fixed_r = v[1];
    }
    if (!outliers.is_none()) r.outlier_alpha = outlier_alpha(outliers);
    // One fold is refused like negative numbers: 0 and 2 pass, 1 does not.
    if (free_q != 0 && (free_q < 2 || free_q > 1000))
        throw py::value_error("free_q is 0 (none) or 2 to 1000 folds");
    r.free_q_folds = free_q;
    r.seed = seed;
    if (!tensor.is_none()) r.given = given_tensor(tensor);
    return r;
}

// The pointers are borrowed from the Python objects, so the couplings argument must stay alive and
// unchanged while they are in use. None gives an empty result.
std::vector<const CouplingsObject*> media_of(const py::object& couplings) {
    std::vector<const CouplingsObject*> out;
    if (couplings.is_none()) return out;
    if (py::isinstance<CouplingsObject>(couplings)) {
        out.push_back(&py::cast<const CouplingsObject&>(couplings));
        return out;
    }
    if (!py::isinstance<py::list>(couplings) && !py::isinstance<py::tuple>(couplings))
        throw py::type_error("couplings are a Couplings, or a list of them (one per medium)");
    for (const py::handle& c : couplings) {
        // Tested before the cast so that a wrong element raises a TypeError that names the
        // accepted forms.
        if (!py::isinstance<CouplingsObject>(c))
            throw py::type_error("couplings are a Couplings, or a list of them (one per medium)");
        out.push_back(&py::cast<const CouplingsObject&>(c));
    }
    // An empty list is an error, whereas None says that there are no couplings.
    if (out.empty()) throw py::value_error("a list of couplings holds one medium at least");
    return out;
}

// Starts at 1 because the first medium is not added here and is left to the caller. Three media
// add two entries; one or none adds nothing.
void add_media(kavo::RunInput& input, const std::vector<const CouplingsObject*>& media) {
    for (size_t k = 1; k < media.size(); ++k)
        input.more_media.push_back({media[k]->couplings, media[k]->path, media[k]->flip_15n});
}

RunFigures run_figures(const kavo::RunResult& r) {
    RunFigures f;
    f.analysis = kavo::set_analysis_json(r.analysis, r.couplings, r.settings);
    // With a single medium, media and media_angles keep their initial values.
    if (!r.more_media.empty()) {
        f.media = kavo::media_json(r);
        f.media_angles = kavo::pairs_json(r.media_pairs, 1);
    }
    return f;
}

// Goes through JSON text and Python's own json module, so objects become dicts and arrays lists
// without a converter for each type. The interpreter lock must be held. NaN and infinity are
// written as null and so arrive as None.
py::object python_of(const nlohmann::json& value) {
    if (value.is_null()) return py::none();
    // The replace handler puts a replacement character for bytes that are not valid UTF-8, as a
    // file name may hold; by default dump would throw.
    return py::module_::import("json").attr("loads")(
        value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

}  // namespace kavo::python

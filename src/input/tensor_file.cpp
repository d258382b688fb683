/*
 * Turns a user's tensor, given as five numbers or as JSON, into a Saupe order matrix with a
 * description for the report. Both entry points check that their numbers are finite, build the
 * matrix and pass it through within_order. They differ on bad input: tensor_from_values returns
 * nothing for text of another shape and ends the run only for a matrix out of range, while
 * tensor_from_json ends it for any fault.
 */
#include "input/tensor_file.h"

#include <cmath>
#include <vector>

#include <nlohmann/json.hpp>

#include "analysis/tensor_build.h"
#include "core/error.h"
#include "core/numbers.h"

namespace kavo {

namespace {

using nlohmann::json;

[[noreturn]] void refuse(const std::string& file, const std::string& why) {
    fatal_exit("kavo: --tensor file '" + file + "': " + why + "\n");
}

// No element of an order matrix lies beyond +-1: larger values are no
// alignment tensor, and their couplings would overflow the statistics.
bool within_order(const Saupe& s) {
    // s[0] is the zz element and s[1] the difference xx - yy; with a trace of zero these two lines
    // recover xx and yy. For s[0] = 0.8 and s[1] = 1.4 they are 0.3 and -1.1, so the tensor is
    // refused although s[0] is in range.
    const double sxx = 0.5 * (s[1] - s[0]), syy = -0.5 * (s[1] + s[0]);
    for (double e : {s[0], sxx, syy, s[2], s[3], s[4]})
        if (!(std::fabs(e) <= 1.0)) return false;
    // The negated comparison above also refuses NaN, which "> 1.0" would let through.
    return true;
}

bool numbers(const json& j, size_t n) {
    if (!j.is_array() || j.size() != n) return false;
    for (const json& e : j)
        if (!e.is_number() || !std::isfinite(e.get<double>())) return false;
    return true;
}

TensorSource of_tensor_object(const json& t, const std::string& file, const std::string& what) {
    // contains() comes first because operator[] on a const json object requires the key to exist.
    const json* values = t.contains("eigenvalues") ? &t["eigenvalues"] : nullptr;
    const json* vectors = t.contains("eigenvectors") ? &t["eigenvectors"] : nullptr;
    if (!values || !numbers(*values, 3))
        refuse(file, what + "has no \"eigenvalues\" of three numbers (Azz, Ayy, Axx)");
    if (!vectors || !vectors->is_array() || vectors->size() != 3 || !numbers((*vectors)[0], 3) ||
        !numbers((*vectors)[1], 3) || !numbers((*vectors)[2], 3))
        refuse(file,
               what + "has no \"eigenvectors\" of three rows of three numbers (axes z, y, x)");
    double v[3], axes[3][3];
    for (size_t k = 0; k < 3; ++k) {
        v[k] = (*values)[k].get<double>();
        double norm = 0.0;
        for (size_t i = 0; i < 3; ++i) {
            axes[k][i] = (*vectors)[k][i].get<double>();
            norm += axes[k][i] * axes[k][i];
        }
        // Each axis is scaled to unit length, so (0, 0, 2) counts as (0, 0, 1). A zero vector has
        // no direction and would divide by zero.
        if (!(norm > 0.0)) refuse(file, what + "has an eigenvector of length 0");
        norm = std::sqrt(norm);
        for (double& a : axes[k]) a /= norm;
    }
    const Saupe saupe = saupe_from_axes(v, axes);
    if (!within_order(saupe))
        refuse(file, what + "has an order-matrix element beyond +-1: no alignment tensor");
    return {saupe, ""};
}

}  // namespace

std::optional<TensorSource> tensor_from_values(std::string_view text) {
    std::vector<double> v;
    size_t start = 0;
    while (true) {
        const size_t comma = text.find(',', start);
        // For the last field comma is npos, and substr cuts the oversized length at the end of the
        // text.
        const auto value = parse_double_field(text.substr(start, comma - start));
        if (!value || !std::isfinite(*value)) return std::nullopt;
        v.push_back(*value);
        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }
    if (v.size() != 5) return std::nullopt;
    TensorSource t;
    t.saupe = saupe_from_euler(v[0], v[1], v[2], v[3], v[4]);
    if (!within_order(t.saupe))
        fatal_exit(
            format("kavo: --tensor=%s: Da(NH) %g Hz and R %g give an order-matrix element "
                   "beyond +-1: no alignment tensor\n",
                   std::string(text).c_str(), v[0], v[1]));
    t.description = format("Da(NH) = %g [Hz], R = %g, Euler angles %g, %g, %g [deg], as given",
                           v[0], v[1], v[2], v[3], v[4]);
    return t;
}

TensorSource tensor_from_json(const std::string& content, const std::string& file) {
    json doc;
    try {
        doc = json::parse(content);
    } catch (const json::exception& e) {
        refuse(file, std::string("not JSON: ") + e.what());
    }
    if (!doc.is_object()) refuse(file, "expected a JSON object (a tensor or a run document)");
    // Tested first, so an object with its own "eigenvalues" is taken as the tensor even if it also
    // has a "tensor" member.
    if (doc.contains("eigenvalues")) {
        TensorSource t = of_tensor_object(doc, file, "the tensor ");
        t.description = "from " + file;
        return t;
    }
    if (doc.contains("tensor") && doc["tensor"].is_object()) {
        TensorSource t = of_tensor_object(doc["tensor"], file, "its \"tensor\" ");
        t.description = "the simulated tensor of the run document " + file;
        return t;
    }
    refuse(file,
           "expected a tensor (\"eigenvalues\", \"eigenvectors\") or a run document "
           "with one under \"tensor\"");
}

}  // namespace kavo

/*
 * Turns the frames and sums of a trajectory run into JSON and reads the sums back.
 * ensemble_sums_json and ensemble_sums_from_json are two halves of one format and must change
 * together, as must counts_json and counts_of. In memory the coupling records start at slot 1
 * while the JSON arrays start at 0, so the writer drops the unused slot and the reader restores
 * it. trajectory_summary_json places the sums in the final document beside the averaged results.
 */
#include "report/trajectory_json.h"

#include <cmath>
#include <limits>

#include "core/error.h"

namespace kavo {

using nlohmann::json;

namespace {

json counts_json(const RunCounts& c) {
    return {{"atoms_read", c.atoms_read},
            {"atoms_in_model", c.atoms_in_model},
            {"bilayer_positions", c.bilayer_positions},
            {"rod_positions", c.rod_positions},
            {"orientations", c.orientations},
            {"no_free_orient", c.no_free_orient},
            {"no_ph_free_orient", c.no_ph_free_orient}};
}

// at() throws on a missing key and get() on a value that is not a number; ensemble_sums_from_json
// turns both into a Fatal.
RunCounts counts_of(const json& j) {
    RunCounts c;
    c.atoms_read = j.at("atoms_read").get<int>();
    c.atoms_in_model = j.at("atoms_in_model").get<int>();
    c.bilayer_positions = j.at("bilayer_positions").get<int>();
    c.rod_positions = j.at("rod_positions").get<int>();
    c.orientations = j.at("orientations").get<int>();
    c.no_free_orient = j.at("no_free_orient").get<int>();
    c.no_ph_free_orient = j.at("no_ph_free_orient").get<int>();
    return c;
}

// A finite number; the sums never hold another.
double number_of(const json& j) {
    const double v = j.get<double>();
    if (!std::isfinite(v)) throw std::domain_error("not finite");
    return v;
}

// The length must match exactly: a shorter array would be indexed past its end, and a longer one
// would lose values without notice.
template <size_t N>
std::array<double, N> numbers_of(const json& j) {
    if (!j.is_array() || j.size() != N) throw std::domain_error("wrong length");
    std::array<double, N> out{};
    for (size_t k = 0; k < N; ++k) out[k] = number_of(j[k]);
    return out;
}

}  // namespace

json frame_json(long long index, double time, const RunResult& r) {
    json line = {{"frame", index}, {"time", json_number(time)}, {"simulation", simulation_json(r)}};
    if (r.comparison) {
        line["statistics"] =
            statistics_json(r.comparison->statistics, r.comparison->n_statistics());
        // With a comparison but no fit the key is still written, as null; without a comparison
        // neither statistics key appears.
        line["fit_statistics"] =
            r.svd ? statistics_json(r.svd->comparison.statistics, r.svd->comparison.n_statistics())
                  : json(nullptr);
    }
    return line;
}

json ensemble_sums_json(const EnsembleSums& s) {
    json doc = {{"members", s.members},
                {"atoms_read", s.atoms_read},
                {"saupe", s.saupe},
                {"first_counts", counts_json(s.first_counts)}};
    // An empty in_every marks sums made without couplings. The reader tells the two kinds apart by
    // whether the key "in_every" is present, so it must stay out of the document here.
    if (s.in_every.empty()) return doc;
    // Records 1..n; slot 0 is unused.
    json vectors = json::array(), every = json::array(), predicted = json::array(),
         products = json::array(), design = json::array();
    const Couplings& c = s.first_couplings;
    for (size_t i = 1; i < s.in_every.size(); ++i) {
        // A record without a vector becomes null, which keeps entry i - 1 of each array on record
        // i.
        vectors.push_back(c.has_vector[i] ? json{c.coor_x[i], c.coor_y[i], c.coor_z[i]}
                                          : json(nullptr));
        // The comparison makes this a JSON true or false; the reader's get<bool>() would throw on
        // a 0 or 1.
        every.push_back(s.in_every[i] != 0);
        predicted.push_back(s.predicted[i]);
        products.push_back(s.products[i]);
        design.push_back(s.design[i]);
    }
    doc["first_vectors"] = vectors;
    doc["in_every"] = every;
    doc["predicted"] = predicted;
    doc["products"] = products;
    doc["design"] = design;
    return doc;
}

EnsembleSums ensemble_sums_from_json(const json& doc, const Couplings* couplings,
                                     const std::string& source) {
    EnsembleSums s;
    try {
        s.members = doc.at("members").get<long long>();
        if (s.members < 1) throw std::domain_error("no members");
        s.atoms_read = doc.at("atoms_read").get<long long>();
        s.saupe = numbers_of<5>(doc.at("saupe"));
        s.first_counts = counts_of(doc.at("first_counts"));
        const bool with_couplings = doc.contains("in_every");
        if (with_couplings != (couplings != nullptr))
            throw Fatal(source + ": the sums were made " +
                        (with_couplings ? "with couplings and none are given"
                                        : "without couplings and couplings are given"));
        if (!couplings) return s;
        const json& every = doc.at("in_every");
        const size_t n = static_cast<size_t>(couplings->n());
        // Tested apart from the other arrays so that the message can give both counts; a value
        // that is no array counts as 0.
        if (!every.is_array() || every.size() != n)
            throw Fatal(format("%s: the sums follow %zu couplings, the coupling file has %zu",
                               source.c_str(), every.is_array() ? every.size() : size_t{0}, n));
        const json &vectors = doc.at("first_vectors"), &predicted = doc.at("predicted"),
                   &products = doc.at("products"), &design = doc.at("design");
        for (const json* a : {&vectors, &predicted, &products, &design})
            if (!a->is_array() || a->size() != n) throw std::domain_error("wrong length");
        // The sums hold only the vectors of the first couplings, so the other fields of each
        // record come from the couplings given.
        s.first_couplings = *couplings;
        // One slot more than there are couplings: with 3 of them the slots are 0 to 3, and JSON
        // entries 0 to 2 fill slots 1 to 3.
        s.in_every.assign(n + 1, 0);
        s.predicted.assign(n + 1, 0.0);
        s.products.assign(n + 1, DipolarProducts{});
        s.design.assign(n + 1, std::array<double, 5>{});
        Couplings& c = s.first_couplings;
        for (size_t i = 1; i <= n; ++i) {
            const json& v = vectors[i - 1];
            c.has_vector[i] = !v.is_null();
            if (!v.is_null()) {
                const auto xyz = numbers_of<3>(v);
                c.coor_x[i] = xyz[0];
                c.coor_y[i] = xyz[1];
                c.coor_z[i] = xyz[2];
            }
            // A record whose vector is null is never marked as present in every member, whatever
            // the document says.
            s.in_every[i] = every[i - 1].get<bool>() && c.has_vector[i];
            s.predicted[i] = number_of(predicted[i - 1]);
            s.products[i] = numbers_of<5>(products[i - 1]);
            s.design[i] = numbers_of<5>(design[i - 1]);
        }
    } catch (const Fatal&) {
        // These messages already name the source and the cause, so they go on unchanged.
        throw;
    } catch (const std::exception& e) {
        throw Fatal(source + ": not the sums of a trajectory run (" + e.what() + ")");
    }
    return s;
}

json trajectory_summary_json(const EnsembleAverages& a, const EnsembleSums& sums,
                             const JsonInputs& inputs, const json& trajectory,
                             const std::vector<Diagnostic>& diagnostics) {
    json doc = run_json(a.ensemble, inputs, diagnostics);
    doc["trajectory"] = trajectory;
    // Set after the copy, so the member count replaces any "frames" value that came with
    // `trajectory`.
    doc["trajectory"]["frames"] = sums.members;
    if (a.under_mean_tensor)
        doc["comparison_under_mean_tensor"] =
            comparison_json(*a.under_mean_tensor, a.ensemble.couplings, a.ensemble.settings);
    doc["sums"] = ensemble_sums_json(sums);
    return doc;
}

}  // namespace kavo

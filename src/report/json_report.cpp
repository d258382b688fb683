/*
 * Turns the results of a run into one JSON document and writes it to a file or to standard output.
 * run_json assembles the document from small builders, one for each kind of result, and
 * ensemble_run_json extends that document with the members' results. The builders share no state,
 * but those that list couplings need the same Couplings object the result was computed from,
 * because rows are matched to records by position alone. Measured and computed numbers mostly pass
 * through json_number, which gives null for a value that is not finite. A missing result is either
 * null or an absent key, depending on the section, and readers of the format may rely on which.
 */
#include "report/json_report.h"

#include <unistd.h>

#include <cmath>
#include <cstdio>

#include "core/setting_keys.h"
#include "core/version.h"
#include "input/coupling_types.h"
#include "report/output_file.h"

namespace kavo {

namespace {

using nlohmann::json;

// Atom names of the program's own coupling format, by type (C of residue i-1
// for types 3 and 4); type 5 names no pair.
const char* const default_atoms[6][2] = {{"N", "H"}, {"CA", "HA"}, {"CA", "C"},
                                         {"C", "N"}, {"C", "H"},   {nullptr, nullptr}};

// An empty name counts as no name, just like an index past the end of the list, so a file that
// names atoms for some records only still gets the fallback for the others. With no fallback
// either, the result is null.
json atom_name(const std::vector<std::string>& names, int i, const char* fallback) {
    if (i < static_cast<int>(names.size()) && !names[i].empty()) return names[i];
    return fallback ? json(fallback) : json(nullptr);
}

// The error of record i: the file's, else NHerror scaled to the type as the fit takes it.
double coupling_error(const Couplings& c, int i, const EffectiveSettings& s) {
    // A NaN in the file's error list means falling through to the default, not reporting null. The
    // type is checked before it indexes the factors; a type outside the table gives NAN, which
    // comparison_json writes as null.
    if (i < static_cast<int>(c.error.size()) && std::isfinite(c.error[i])) return c.error[i];
    const int t = c.dcmax[i];
    if (t < 0 || t >= no_dc_types) return NAN;
    return static_cast<float>(std::fabs(s.nherror / dcNORMFACTORS[t]));
}

json saupe_json(const Saupe& s) {
    json a = json::array();
    for (double e : s) a.push_back(json_number(e));
    return a;
}

// Null stands for two cases here, a value that is absent and one that is not finite.
json optional_number(const std::optional<double>& v) { return v ? json_number(*v) : json(nullptr); }

json fit_json(const FittedTensor& f, const Couplings& couplings, const EffectiveSettings& s) {
    // The fit's rows are the measured couplings with a vector, in record order.
    std::vector<int> record_of;
    // Records are counted from 1, while the fit counts its rows from 0 and skips couplings that
    // are unmeasured or lack a vector. With records 1 to 3 and record 2 unmeasured, record_of is
    // {1, 3}, so row 1 of the fit is record 3. The test must select the same couplings as the fit
    // did, or each later row would be given the wrong residue.
    for (int i = 1; i <= couplings.n(); ++i)
        if (couplings.dc[i] < not_measured && couplings.has_vector[i]) record_of.push_back(i);
    json out_of_range = nullptr;  // no listing when the fit is not plausible
    // An empty array says that the fit is plausible and no coupling fell outside its range; null
    // says that no such statement is made.
    if (f.fit.plausible) {
        out_of_range = json::array();
        for (const auto& o : f.fit.out_of_range) {
            const bool known = o.index >= 0 && o.index < static_cast<int>(record_of.size());
            // Record 0 is the fallback for an index that has no row in the list; real records
            // start at 1. The index itself is still reported as it came.
            const int rec = known ? record_of[o.index] : 0;
            out_of_range.push_back({{"index", o.index},
                                    {"residue", couplings.residue[rec]},
                                    {"type", couplings.dcmax[rec]},
                                    {"measured", json_number(o.dc)},
                                    {"back_calculated", json_number(o.back)},
                                    {"low", json_number(o.lo)},
                                    {"high", json_number(o.hi)}});
        }
    }
    json sv = json::array();
    for (double v : f.fit.singular_values) sv.push_back(json_number(v));
    json doc = {{"n", f.fit.m},
                {"singular_values", sv},
                {"saupe", saupe_json(f.fit.saupe)},
                {"plausible", f.fit.plausible},
                {"tensor", tensor_json(f.tensor)},
                {"comparison", comparison_json(f.comparison, couplings, s)},
                {"out_of_range", out_of_range}};
    // The key is left out, not set to null, when no uncertainty was computed.
    if (f.uncertainty) doc["uncertainty"] = uncertainty_json(*f.uncertainty);
    return doc;
}

json optional_text(const std::optional<std::string>& s) { return s ? json(*s) : json(nullptr); }

json spread_json(const ReplicaSpread& s) {
    return {{"used", s.used},
            {"failed", s.failed},
            {"sd_da_nh_hz", json_number(s.sd_da_nh_hz)},
            {"sd_r", json_number(s.sd_r)},
            {"sd_q", json_number(s.sd_q)},
            {"cone_deg", json::array({json_number(s.cone_deg[0]), json_number(s.cone_deg[1]),
                                      json_number(s.cone_deg[2])})}};
}

// A kind other than warning or note is reported as "message", so a newly added kind takes that
// name until it gets its own case.
const char* kind_name(DiagnosticKind k) {
    switch (k) {
    case DiagnosticKind::warning:
        return "warning";
    case DiagnosticKind::note:
        return "note";
    default:
        return "message";
    }
}

}  // namespace

// JSON has no notation for NaN or infinity. Converting here, and not leaving it to dump, means
// that code reading the document in memory also sees null.
json json_number(double v) { return std::isfinite(v) ? json(v) : json(nullptr); }

// The count is passed in because it is not taken from the statistics; callers give the
// comparison's own n_statistics. Without statistics the whole object is null, count included.
json statistics_json(const std::optional<ComparisonStatistics>& st, int n) {
    if (!st) return nullptr;
    return {{"n", n},
            {"rmsd", json_number(st->rmsd)},
            {"r", json_number(st->r)},
            {"q", json_number(st->q_factor)},
            {"offset", json_number(st->offset)},
            {"offset_sd", json_number(st->offset_error)},
            {"slope", json_number(st->slope)},
            {"slope_sd", json_number(st->slope_error)}};
}

json tensor_json(const TensorAnalysis& t) {
    json eigenvectors = json::array(), euler = json::array();
    for (int k = 0; k < 3; ++k)  // eigVec holds the axes in its columns
        eigenvectors.push_back({json_number(t.eigVec[0][k]), json_number(t.eigVec[1][k]),
                                json_number(t.eigVec[2][k])});
    // Each of the four entries is an alpha, beta, gamma triple read at the same index of the three
    // lists, so the lists must stay in step.
    for (int j = 0; j < 4; ++j)
        euler.push_back(
            {json_number(t.alphalist[j]), json_number(t.betalist[j]), json_number(t.gammalist[j])});
    return {{"da_nh_hz", json_number(t.da_nh_hz)},  // before the report's rounding
            {"r", json_number(t.r)},
            {"da", json_number(t.da)},
            {"dr", json_number(t.dr)},
            {"eigenvalues",
             {json_number(t.eigVal[0]), json_number(t.eigVal[1]), json_number(t.eigVal[2])}},
            {"eigenvectors", eigenvectors},
            {"euler", euler}};
}

// Expands the stored elements to a full symmetric matrix: s[0] is Szz, s[1] is Sxx - Syy, and s[2]
// to s[4] are Sxy, Sxz and Syz. Sxx and Syy follow from the trace being zero. For s[0] = 0.4 and
// s[1] = 0.2, Sxx is -0.1 and Syy is -0.3, which differ by 0.2 and add up to zero with Szz.
json order_matrix_json(const Saupe& s) {
    const double sxx = -0.5 * (s[0] - s[1]), syy = -0.5 * (s[0] + s[1]), szz = s[0];
    return json::array({json::array({json_number(sxx), json_number(s[2]), json_number(s[3])}),
                        json::array({json_number(s[2]), json_number(syy), json_number(s[4])}),
                        json::array({json_number(s[3]), json_number(s[4]), json_number(szz)})});
}

// The table of setting keys decides what is written, so a key added there appears here without
// further work. Whole numbers are stored as integers because a double would be printed as "5.0"
// where "5" is meant.
json keys_json(const KeyedSettings& s) {
    json out = json::object();
    for (const SettingKey& k : setting_keys())
        out[k.bare_name()] =
            k.whole_number() ? json(static_cast<long long>(k.value(s))) : json_number(k.value(s));
    return out;
}

json settings_json(const Settings& given) { return keys_json(given); }

// The same keys as for the given settings come first, so the two objects can be compared key by
// key. The values added afterwards are written by hand, and a new one has to be added here to be
// reported.
json effective_settings_json(const EffectiveSettings& s) {
    json out = keys_json(s);
    out["max_obs_dim"] = json_number(s.max_obs_dim);
    out["order_parameter"] = json_number(s.order_parameter);
    out["radius_bic"] = json_number(s.radius_bic);
    out["order_rel"] = json_number(s.order_rel);
    out["step_out_length"] = json_number(s.step_out_length);
    return out;
}

json uncertainty_json(const FitUncertainty& u) {
    return {{"replicas", u.replicas},
            {"seed", u.seed},
            {"monte_carlo", spread_json(u.monte_carlo)},
            {"bootstrap", spread_json(u.bootstrap)}};
}

// Zero and the empty string mean "not set", and such members are left out. Starting from an
// explicit object makes a diagnostic without a subject give {} where an untouched json value would
// be null.
json subject_json(const DiagnosticSubject& s) {
    json out = json::object();
    if (!s.file.empty()) out["file"] = s.file;
    if (s.line != 0) out["line"] = s.line;
    if (!s.key.empty()) out["key"] = s.key;
    if (!s.name.empty()) out["name"] = s.name;
    if (s.residue != 0) out["residue"] = s.residue;
    return out;
}

json diagnostics_json(const std::vector<Diagnostic>& entries) {
    json list = json::array();
    for (const auto& d : entries)
        list.push_back({{"kind", kind_name(d.kind)},
                        {"stream", d.stream == Stream::out ? "stdout" : "stderr"},
                        {"code", diagnostic_code_name(d.code)},
                        {"subject", subject_json(d.subject)},
                        {"text", d.text}});
    return list;
}

namespace {

json more_statistics_json(const MoreStatistics& m) {
    json per_type = json::array();
    for (const TypeQ& t : m.per_type)
        per_type.push_back({{"type", t.type}, {"n", t.n}, {"q", json_number(t.q)}});
    return {{"per_type", per_type},
            {"rms", json_number(m.rms)},
            {"q_normalised", json_number(m.q_normalised)},
            {"n_errors", m.n_errors},
            {"parameters", m.parameters},
            {"chi2", m.chi2 ? json_number(*m.chi2) : json(nullptr)},
            {"reduced_chi2", m.reduced_chi2 ? json_number(*m.reduced_chi2) : json(nullptr)}};
}

}  // namespace

// Row k describes record k + 1, so rows must hold one entry for each record in order, with the
// unmeasured ones included. The couplings supply what the row lacks, the atom names and the error.
json comparison_json(const Comparison& c, const Couplings& couplings, const EffectiveSettings& s) {
    json rows = json::array();
    for (size_t k = 0; k < c.rows.size(); ++k) {
        const ComparisonRow& row = c.rows[k];
        const int i = static_cast<int>(k) + 1;  // the record of the row
        // An unknown type borrows the names of type 5, which are null, so the table is not read
        // out of bounds. The "type" field still shows the row's own number.
        const int t = row.type >= 0 && row.type < no_dc_types ? row.type : 5;
        // The difference is predicted minus measured and needs both: a prediction of 5.5 against a
        // measured 4.0 gives 1.5. A coupling without a vector keeps its measured value but has
        // null for the prediction and the difference.
        const bool both = row.measured && row.has_vector;
        rows.push_back(
            {{"residue", row.residue},
             {"type", row.type},
             {"atoms",
              {atom_name(couplings.atom_i, i, default_atoms[t][0]),
               atom_name(couplings.atom_j, i, default_atoms[t][1])}},
             {"measured", row.measured ? json_number(row.value) : json(nullptr)},
             {"predicted", row.has_vector ? json_number(row.predicted) : json(nullptr)},
             {"difference",
              both ? json_number(static_cast<double>(row.predicted) - row.value) : json(nullptr)},
             {"error", json_number(coupling_error(couplings, i, s))},
             {"has_vector", row.has_vector}});
    }
    json doc = {{"statistics", statistics_json(c.statistics, c.n_statistics())},
                {"couplings", rows}};
    if (c.more) doc["more_statistics"] = more_statistics_json(*c.more);
    return doc;
}

json agreement_json(const TensorAgreement& g) {
    return {{"cosine", json_number(g.cosine)},
            {"angle_deg", json_number(g.angle_deg)},
            {"axis_deg", json::array({json_number(g.axis_deg[0]), json_number(g.axis_deg[1]),
                                      json_number(g.axis_deg[2])})},
            {"frame_deg", json_number(g.frame_deg)},
            {"gdo", json::array({json_number(g.gdo[0]), json_number(g.gdo[1])})},
            {"da_ratio", json_number(g.da_ratio)},
            {"r_ratio", json_number(g.r_ratio)},
            {"gdo_ratio", json_number(g.gdo_ratio)}};
}

// The base shifts the stored indices to the numbering readers see. Domains use 0, so the numbers
// index the "domains" array; media use 1, so a stored pair 0 and 2 is written as 1 and 3, in line
// with the "medium" numbers of the coupling files.
json pairs_json(const std::vector<TensorPair>& pairs, int base) {
    json out = json::array();
    for (const TensorPair& p : pairs) {
        json entry = agreement_json(p.agreement);
        entry["first"] = p.first + base;
        entry["second"] = p.second + base;
        out.push_back(std::move(entry));
    }
    return out;
}

namespace {

json optional_fit_json(const std::optional<FittedTensor>& f, const Couplings& couplings,
                       const EffectiveSettings& s) {
    return f ? fit_json(*f, couplings, s) : json(nullptr);
}

// Shared by the tensor of fixed magnitude and the given one, neither of which is a FittedTensor;
// the caller adds the fields peculiar to each.
json tensor_with_comparison(const Saupe& saupe, const TensorAnalysis& t, const Comparison& c,
                            const Couplings& couplings, const EffectiveSettings& s) {
    return {{"saupe", saupe_json(saupe)},
            {"tensor", tensor_json(t)},
            {"comparison", comparison_json(c, couplings, s)}};
}

}  // namespace

// The keys of this object are written whether or not the analysis was made: null marks a section
// that was not run, and the domain lists are then simply empty. The sections stay independent of
// one another except the predictions, which refer to domains by index.
json set_analysis_json(const SetAnalysis& a, const Couplings& couplings,
                       const EffectiveSettings& s) {
    json doc;
    doc["predicted_vs_fit"] =
        a.predicted_vs_fit ? agreement_json(*a.predicted_vs_fit) : json(nullptr);
    doc["free_q"] = nullptr;
    if (a.free_q)
        doc["free_q"] = {{"folds", a.free_q->folds},
                         {"seed", a.free_q->seed},
                         {"n", a.free_q->n},
                         {"q", json_number(a.free_q->q)},
                         {"fold", a.free_q->fold}};
    doc["outliers"] = nullptr;
    if (a.outliers) {
        json removed = json::array();
        for (const OutlierStep& o : a.outliers->test.removed)
            removed.push_back({{"row", o.row},
                               {"residue", o.residue},
                               {"type", o.type},
                               {"measured", json_number(o.value)},
                               {"residual", json_number(o.residual)},
                               {"g", json_number(o.g)},
                               {"critical", json_number(o.critical)},
                               {"n", o.n}});
        // The refit is written with the outlier test's own couplings and not the set's. fit_json
        // rebuilds the row numbers from the couplings it is given, so the full set would shift the
        // rows after a removed coupling.
        doc["outliers"] = {{"alpha", json_number(a.outliers->test.alpha)},
                           {"removed", removed},
                           {"stopped_at_minimum", a.outliers->test.stopped_at_minimum},
                           {"svd_couplings", a.outliers->svd_couplings},
                           {"fit", optional_fit_json(a.outliers->fit, a.outliers->couplings, s)}};
    }
    doc["fixed"] = nullptr;
    if (a.fixed) {
        json f = tensor_with_comparison(a.fixed->fit.saupe, a.fixed->tensor, a.fixed->comparison,
                                        couplings, s);
        f["da_nh_hz"] = json_number(a.fixed->da_nh_hz);
        f["r"] = json_number(a.fixed->r);
        f["cost"] = json_number(a.fixed->fit.cost);
        f["starts"] = a.fixed->fit.starts;
        doc["fixed"] = std::move(f);
    }
    doc["given"] = nullptr;
    if (a.given) {
        json g = tensor_with_comparison(a.given->saupe, a.given->tensor, a.given->comparison,
                                        couplings, s);
        g["source"] = a.given->source;
        doc["given"] = std::move(g);
    }
    json domains = json::array();
    // Each domain carries its own couplings, and its fit is matched against those for the same
    // reason as the refit without outliers. The fit is null when the domain has none.
    for (const DomainFit& d : a.domains)
        domains.push_back({{"name", d.name},
                           {"ranges", ranges_text(d.ranges)},
                           {"couplings_read", d.couplings.n()},
                           {"svd_couplings", d.svd_couplings},
                           {"fit", optional_fit_json(d.fit, d.couplings, s)}});
    doc["domains"] = std::move(domains);
    doc["domain_pairs"] = pairs_json(a.domain_pairs, 0);
    doc["predicted_from"] = nullptr;
    if (a.predicted_from) {
        json predictions = json::array();
        for (size_t k = 0; k < a.predicted_from->domains.size(); ++k) {
            // The number is a position in a.domains, the same order as the "domains" array above,
            // and comparison k belongs to it. The rows are therefore labelled from that domain's
            // couplings.
            const int d = a.predicted_from->domains[k];
            predictions.push_back(
                {{"domain", d},
                 {"comparison", comparison_json(a.predicted_from->comparisons[k],
                                                a.domains[static_cast<size_t>(d)].couplings, s)}});
        }
        doc["predicted_from"] = {{"from", a.predicted_from->from}, {"predictions", predictions}};
    }
    return doc;
}

json sign_convention_json(const SignConventionCheck& c) {
    return {{"verdict", sign_verdict_name(c.verdict)},
            {"nh_r", optional_number(c.nh_r)},
            {"q_as_read", optional_number(c.q_as_read)},
            {"q_flipped", optional_number(c.q_flipped)}};
}

json simulation_json(const RunResult& r) {
    // The liquid type chooses which counter is reported as free orientations: type 2 has its own,
    // and the other types share the second. Readers find either under the same key.
    const bool phage = r.settings.liquid_type == 2;
    json sim = {{"atoms_in_model", r.counts.atoms_in_model},
                {"positions", r.counts.bilayer_positions + r.counts.rod_positions},
                {"bilayer_positions", r.counts.bilayer_positions},
                {"rod_positions", r.counts.rod_positions},
                {"orientations", r.counts.orientations},
                {"free_orientations", phage ? r.counts.no_ph_free_orient : r.counts.no_free_orient},
                {"order_matrix", order_matrix_json(r.saupe)},
                {"saupe", saupe_json(r.saupe)},
                {"tensor", tensor_json(r.tensor)}};
    if (r.hydrogens)
        sim["hydrogens_built"] = {{"amide", r.hydrogens->amide}, {"alpha", r.hydrogens->alpha}};
    if (r.residues)
        sim["model_residues"] = {{"used", residue_list(r.residues->used)},
                                 {"left_out", residue_list(r.residues->left_out)},
                                 {"count", r.residues->used.size()},
                                 {"of", r.residues->all.size()}};
    // Both parts are needed, since the net charge and the group count come from the charges and
    // the rest from the summary; with one missing the section is left out.
    if (r.electrostatics && r.charges) {
        const ElectrostaticSummary& e = *r.electrostatics;
        sim["electrostatics"] = {{"net_charge", json_number(r.charges->net)},
                                 {"titrating_groups", r.charges->groups},
                                 {"debye_length", json_number(e.debye_length)},
                                 {"medium_charge", json_number(e.medium_charge)},
                                 {"added_positions", e.added_positions},
                                 {"partition_ratio", json_number(e.partition_ratio)},
                                 {"effective_share", json_number(e.effective_share)},
                                 {"contact_pairs", e.contact_pairs}};
    }
    // The section appears when flexible residues were found or when their removal was asked for,
    // so a request that found nothing still shows an empty list. "left_out" is true only if both
    // hold: residues found without the request are listed with false.
    if (const FlexibleEnds& f = r.flexible_ends; !f.residues.empty() || f.asked) {
        const char* measure = f.kind == FlexibilityMeasure::ensemble_spread ? "ensemble_spread"
                              : f.kind == FlexibilityMeasure::confidence    ? "confidence"
                                                                            : "burial";
        sim["flexible_ends"] = {{"measure", measure},
                                {"threshold", json_number(f.threshold)},
                                {"residues", residue_list(f.residues)},
                                {"left_out", f.asked && !f.residues.empty()}};
    }
    return sim;
}

// Each entry uses the medium's own couplings but the run's settings, which the default errors
// depend on. A medium without a comparison has no "comparison" key, whereas a missing fit is
// written as null.
json media_json(const RunResult& r) {
    json media = json::array();
    for (const MediumResult& m : r.more_media) {
        json entry = {{"file", m.file}, {"couplings_read", m.couplings.n()}};
        if (m.comparison) {
            entry["comparison"] = comparison_json(*m.comparison, m.couplings, r.settings);
            if (m.sign_convention)
                entry["comparison"]["sign_convention"] = sign_convention_json(*m.sign_convention);
        }
        entry["svd_couplings"] = m.svd_couplings;
        entry["fit"] = optional_fit_json(m.svd, m.couplings, r.settings);
        entry["analysis"] = set_analysis_json(m.analysis, m.couplings, r.settings);
        media.push_back(std::move(entry));
    }
    return media;
}

// The presence of a comparison decides whether the run counts as having couplings: without it the
// count read is 0 and the "comparison" and "analysis" keys are absent. The sign convention is
// added inside the comparison, so it has to come after that object is assigned; the reverse order
// would overwrite it.
json run_json(const RunResult& r, const JsonInputs& in,
              const std::vector<Diagnostic>& diagnostics) {
    const bool with_couplings = r.comparison.has_value();
    json doc;
    doc["format_version"] = json_format_version;
    doc["kavo_version"] = kavo_version;
    doc["input"] = {{"structure", in.structure},
                    {"structure_format", in.structure_format},
                    {"gzip", in.gzip},
                    {"models", in.models},
                    {"chains", in.chains},
                    {"atoms_read", r.counts.atoms_read},
                    {"couplings", optional_text(in.couplings)},
                    {"couplings_format", optional_text(in.couplings_format)},
                    {"couplings_read", with_couplings ? r.couplings.n() : 0},
                    {"rdc_set", optional_text(in.rdc_set)},
                    {"flip_15n", in.flip_15n}};
    if (!in.coupling_files.empty()) {
        json files = json::array();
        for (const CouplingFileRead& f : in.coupling_files)
            files.push_back({{"path", f.path},
                             {"format", coupling_format_name(f.format)},
                             {"rdc_set", optional_text(f.rdc_set)},
                             {"couplings_read", f.couplings},
                             {"scaled_to_nh", f.scaled_to_nh},
                             {"scaled_by_option", f.scaled_by_option},
                             {"medium", f.medium + 1}});
        doc["input"]["coupling_files"] = std::move(files);
    }
    doc["settings"] = settings_json(r.given);
    doc["effective_settings"] = effective_settings_json(r.settings);
    doc["simulation"] = simulation_json(r);
    doc["tensor"] = tensor_json(r.tensor);
    if (with_couplings) {
        doc["comparison"] = comparison_json(*r.comparison, r.couplings, r.settings);
        if (r.sign_convention)
            doc["comparison"]["sign_convention"] = sign_convention_json(*r.sign_convention);
    }
    if (r.svd) doc["fit"] = fit_json(*r.svd, r.couplings, r.settings);
    if (with_couplings) doc["analysis"] = set_analysis_json(r.analysis, r.couplings, r.settings);
    // The results of the first medium stay at the top level, and only further media are listed
    // here. A run with one medium thus has neither key.
    if (!r.more_media.empty()) {
        doc["media"] = media_json(r);
        doc["media_angles"] = pairs_json(r.media_pairs, 1);
    }
    doc["diagnostics"] = diagnostics_json(diagnostics);
    return doc;
}

// A member without a comparison has no "statistics" key; one whose comparison lacks statistics has
// the key with null.
json ensemble_json(const EnsembleResult& e) {
    json list = json::array();
    for (const auto& m : e.members) {
        json entry = {{"model", m.number},
                      {"atoms_in_model", m.result.counts.atoms_in_model},
                      {"tensor", tensor_json(m.result.tensor)}};
        if (m.result.comparison)
            entry["statistics"] = statistics_json(m.result.comparison->statistics,
                                                  m.result.comparison->n_statistics());
        list.push_back(entry);
    }
    return list;
}

// The top level has the same layout as a single run, filled from the ensemble's combined result,
// so a reader of single runs can use it unchanged and find the members under one extra key.
json ensemble_run_json(const EnsembleResult& e, const JsonInputs& inputs,
                       const std::vector<Diagnostic>& diagnostics) {
    json doc = run_json(e.ensemble, inputs, diagnostics);
    doc["ensemble"] = ensemble_json(e);
    return doc;
}

// A path of "-" means standard output, so a file of that name has to be given as "./-". The text
// is complete before either destination is written, and it ends in a newline.
void write_json(const std::string& path, const json& doc) {
    // Invalid UTF-8 in a path or message is replaced, never a throw.
    const std::string text = doc.dump(2, ' ', false, json::error_handler_t::replace) + "\n";
    if (path == "-") {
        write_standard_output(STDOUT_FILENO, text);
        return;
    }
    write_output_file("json", path, text);
}

}  // namespace kavo

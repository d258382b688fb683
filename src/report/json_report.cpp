#include "report/json_report.h"

#include <cmath>
#include <cstdio>

#include "report/output_file.h"

namespace kavo {

namespace {

using nlohmann::json;

constexpr double da_to_nh_hz = 21523.110491698444;  // as in the tensor report

json spread_json(const ReplicaSpread& s) {
    return {{"used", s.used},
            {"failed", s.failed},
            {"sd_da_nh_hz", json_number(s.sd_da_nh_hz)},
            {"sd_r", json_number(s.sd_r)},
            {"sd_q", json_number(s.sd_q)},
            {"cone_deg", json::array({json_number(s.cone_deg[0]), json_number(s.cone_deg[1]),
                                      json_number(s.cone_deg[2])})}};
}

const char* kind_name(DiagnosticKind k) {
    switch (k) {
    case DiagnosticKind::warning: return "warning";
    case DiagnosticKind::note: return "note";
    default: return "message";
    }
}

} // namespace

json json_number(double v) { return std::isfinite(v) ? json(v) : json(nullptr); }

json tensor_json(const TensorAnalysis& t) {
    json eigenvectors = json::array(), euler = json::array();
    for (int k = 0; k < 3; ++k)  // eigVec holds the axes in its columns
        eigenvectors.push_back({json_number(t.eigVec[0][k]), json_number(t.eigVec[1][k]),
                                json_number(t.eigVec[2][k])});
    for (int j = 0; j < 4; ++j)
        euler.push_back({json_number(t.alphalist[j]), json_number(t.betalist[j]),
                         json_number(t.gammalist[j])});
    return {{"da_nh_hz", json_number(t.da * da_to_nh_hz)},
            {"r", json_number(t.da != 0.0 ? t.dr / t.da : 0.0)},
            {"da", json_number(t.da)},
            {"dr", json_number(t.dr)},
            {"eigenvalues",
             {json_number(t.eigVal[0]), json_number(t.eigVal[1]), json_number(t.eigVal[2])}},
            {"eigenvectors", eigenvectors},
            {"euler", euler}};
}

json order_matrix_json(const Saupe& s) {
    const double sxx = -0.5 * (s[0] - s[1]), syy = -0.5 * (s[0] + s[1]), szz = s[0];
    return json::array({json::array({json_number(sxx), json_number(s[2]), json_number(s[3])}),
                        json::array({json_number(s[2]), json_number(syy), json_number(s[4])}),
                        json::array({json_number(s[3]), json_number(s[4]), json_number(szz)})});
}

json settings_json(const Settings& s) {
    return {{"ANISOTROPIC_MEDIUM", s.liquid_type},
            {"BICELLE_PHAGE", json_number(s.bic_phage)},
            {"MOLAR_RATIO", json_number(s.molar_ratio)},
            {"GRID_TYPE", s.grid_type},
            {"GRID_SPACING", json_number(s.grid_spacing)},
            {"DIGIT_BETA", s.dig_theta},
            {"DIGIT_ALPHA", s.dig_phi},
            {"DIGIT_GAMMA", s.dig_psi},
            {"LIPID_CONCENTRATION", json_number(s.concentration)},
            {"ATOM_RADIUS", json_number(s.atom_radius)},
            {"SELECT_FLAG", s.select_flag},
            {"PROTON_FLAG", s.H_flag},
            {"ROTATE_FLAG", json_number(s.rotate_ok)},
            {"NHerror", json_number(s.nherror)},
            {"PRINT_EIGEN", s.pr_eigen},
            {"max_obs_dim", json_number(s.max_obs_dim)},
            {"order_parameter", json_number(s.order_parameter)},
            {"radius_bic", json_number(s.radius_bic)},
            {"order_rel", json_number(s.order_rel)},
            {"step_out_length", json_number(s.step_out_length)}};
}

json uncertainty_json(const FitUncertainty& u) {
    return {{"replicas", u.replicas},
            {"seed", u.seed},
            {"monte_carlo", spread_json(u.monte_carlo)},
            {"bootstrap", spread_json(u.bootstrap)}};
}

json diagnostics_json(const std::vector<Diagnostic>& entries) {
    json list = json::array();
    for (const auto& d : entries)
        list.push_back({{"kind", kind_name(d.kind)},
                        {"stream", d.stream == Stream::out ? "stdout" : "stderr"},
                        {"text", d.text}});
    return list;
}

void write_json(const std::string& path, const json& doc) {
    // Invalid UTF-8 in a path or message is replaced, never a throw.
    const std::string text = doc.dump(2, ' ', false, json::error_handler_t::replace) + "\n";
    if (path == "-") {
        std::fwrite(text.data(), 1, text.size(), stdout);
        std::fflush(stdout);
        return;
    }
    write_atomically("json", path, [&](const std::string& tmp) {
        std::FILE* f = std::fopen(tmp.c_str(), "wb");
        if (!f) return false;
        const bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
        return std::fclose(f) == 0 && ok;
    });
}

} // namespace kavo

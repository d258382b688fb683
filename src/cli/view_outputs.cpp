#include "cli/view_outputs.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "comparison/svd_fit.h"
#include "core/error.h"
#include "input/secondary_structure.h"
#include "report/html_report.h"
#include "report/molecule_scripts.h"
#include "report/molecule_view.h"
#include "report/output_file.h"
#include "report/plot.h"
#include "report/rotated_structure.h"

namespace kavo {

namespace {

// The band of the residual plot: the helices and strands of one chain, the
// first chosen, else the first read.
std::vector<SequenceElement> sequence_band(const Molecule& m) {
    std::string chain;
    if (!m.chains.empty())
        chain = m.chains.front();
    else if (m.labels.size() > 1)
        chain = m.labels[1].chain;
    else if (!m.secondary.empty())
        chain = m.secondary.front().chain;
    std::vector<SequenceElement> out;
    for (const SecondaryElement& e : m.secondary)
        if (e.chain == chain)
            out.push_back({e.kind == SecondaryElement::Kind::helix, e.first, e.last});
    return out;
}

ResidualPanel residual_panel(const std::string& title, const Comparison& c) {
    ResidualPanel p;
    p.title = title;
    for (const CouplingPoint& q : coupling_points(c))
        p.points.push_back({q.residue, q.measured_nh - q.predicted_nh, q.type});
    return p;
}

nlohmann::json rows_json(const double rows[3][3]) {
    nlohmann::json out = nlohmann::json::array();
    for (int i = 0; i < 3; ++i) out.push_back({rows[i][0], rows[i][1], rows[i][2]});
    return out;
}

}  // namespace

ViewRequest check_view_options(const LongOptions& o, bool couplings) {
    ViewRequest v;
    v.rotated = o.rotated;
    v.rotated_fit = o.rotated_frame == "fit";
    if (!o.rotated_frame.empty() && v.rotated.empty())
        fatal_exit(
            "kavo: --rotated-frame chooses the frame of --rotated=FILE, which is not given\n");
    if (v.rotated_fit && !couplings)
        fatal_exit(
            "kavo: --rotated-frame=fit needs measured couplings (-D[coupling-file]) for the "
            "fit\n");
    if (!v.rotated.empty()) {
        if (!structure_format_of(v.rotated))
            fatal_exit(format("kavo: --rotated file '%s' must end in .pdb, .ent, .cif or .mmcif\n",
                              v.rotated.c_str()));
        check_output_path("rotated", v.rotated);
    }
    v.pymol = o.pymol;
    v.chimerax = o.chimerax;
    v.plot_residuals = o.plot_residuals;
    if (!v.plot_residuals.empty()) {
        if (!couplings)
            fatal_exit(
                "kavo: --plot-residuals needs measured couplings (-D[coupling-file]): it plots "
                "measured minus predicted couplings\n");
        if (!plot_format_of(v.plot_residuals))
            fatal_exit(format("kavo: --plot-residuals file '%s' must end in .svg, .png or .pdf\n",
                              v.plot_residuals.c_str()));
        check_output_path("plot-residuals", v.plot_residuals);
    }
    v.html = o.html;
    struct Ending {
        const char* option;
        const std::string* path;
        std::vector<std::string> endings;
        const char* accepted;
    };
    const Ending endings[] = {{"pymol", &v.pymol, {".pml"}, ".pml"},
                              {"chimerax", &v.chimerax, {".cxc"}, ".cxc"},
                              {"html", &v.html, {".html", ".htm"}, ".html or .htm"}};
    for (const Ending& e : endings) {
        if (e.path->empty()) continue;
        const std::string& p = *e.path;
        const bool ok = std::any_of(e.endings.begin(), e.endings.end(), [&p](const std::string& x) {
            return p.size() > x.size() && p.compare(p.size() - x.size(), x.size(), x) == 0;
        });
        if (!ok)
            fatal_exit(
                format("kavo: --%s file '%s' must end in %s\n", e.option, p.c_str(), e.accepted));
        check_output_path(e.option, p);
    }
    if (v.molecule() && o.ensemble)
        fatal_exit(
            format("kavo: --%s shows one structure; with --ensemble, choose one model with "
                   "--model=N\n",
                   !v.rotated.empty()    ? "rotated"
                   : !v.pymol.empty()    ? "pymol"
                   : !v.chimerax.empty() ? "chimerax"
                                         : "html"));
    return v;
}

void add_view_files(const LongOptions& o, std::vector<RunFile>& files) {
    if (!o.rotated.empty()) files.push_back({"rotated", o.rotated});
    if (!o.pymol.empty()) files.push_back({"pymol", o.pymol});
    if (!o.chimerax.empty()) files.push_back({"chimerax", o.chimerax});
    if (!o.plot_residuals.empty()) files.push_back({"plot-residuals", o.plot_residuals});
    if (!o.html.empty()) files.push_back({"html", o.html});
}

void refuse_views_in_batch(const LongOptions& o) {
    const std::pair<const char*, const std::string*> views[] = {
        {"rotated", &o.rotated},
        {"pymol", &o.pymol},
        {"chimerax", &o.chimerax},
        {"plot-residuals", &o.plot_residuals},
        {"html", &o.html}};
    for (const auto& [name, value] : views)
        if (!value->empty())
            fatal_exit(format("kavo: --%s shows one run; it does not go with --batch\n", name));
}

Molecule molecule_of(const std::string& name, const StructureSource& source,
                     const StructureSelection& selection, const Atoms& atoms,
                     StructureSummary& summary) {
    Molecule m;
    m.name = name;
    m.atoms = atoms;
    m.labels = std::move(summary.labels);
    m.secondary = secondary_structure(source);
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(name, ec);
    m.path = ec ? name : absolute.lexically_normal().string();
    m.format = source.format;
    m.gzipped = source.gzipped;
    m.model_count = std::max<int>(1, static_cast<int>(summary.models.size()));
    if (selection.model != 0 && summary.models.size() > 1)
        for (size_t i = 0; i < summary.models.size(); ++i)
            if (summary.models[i] == selection.model) m.model_position = static_cast<int>(i) + 1;
    m.chains = selection.chains;
    m.word_records = summary.word_records;
    return m;
}

void write_views(const ViewRequest& request, const Molecule& molecule, const RunResult& r,
                 const JsonInputs& inputs, Diagnostics& diagnostics, nlohmann::json& files) {
    if (!request.rotated.empty()) {
        const TensorChoice choice =
            request.rotated_fit ? TensorChoice::fit : TensorChoice::predicted;
        if (choice == TensorChoice::fit && !r.svd) {
            diagnostics.note("--rotated-frame=fit: no SVD fit in this run (it needs at least " +
                             std::to_string(min_svd_couplings) +
                             " measured couplings with a vector), so no rotated structure");
        } else {
            write_rotated_structure(request.rotated, molecule, r, choice);
            const PrincipalFrame f =
                principal_frame(choice == TensorChoice::fit ? r.svd->tensor : r.tensor);
            files.push_back({{"option", "rotated"},
                             {"path", request.rotated},
                             {"frame", choice == TensorChoice::fit ? "fit" : "predicted"},
                             {"centre", {r.frame.centre[0], r.frame.centre[1], r.frame.centre[2]}},
                             {"rotation", rows_json(f.rows)}});
        }
    }
    if (!request.plot_residuals.empty() && r.comparison) {
        ResidualPlotData data;
        data.title = plot_title(molecule.name, r.settings);
        data.panels.push_back(
            residual_panel(prediction_panel_title(r.electrostatics.has_value()), *r.comparison));
        if (r.svd) data.panels.push_back(residual_panel("SVD fit", r.svd->comparison));
        data.secondary = sequence_band(molecule);
        write_residual_plot(request.plot_residuals, data);
        files.push_back({{"option", "plot-residuals"}, {"path", request.plot_residuals}});
    }
    if (!request.pymol.empty()) {
        write_pymol_script(request.pymol, molecule, r);
        files.push_back({{"option", "pymol"}, {"path", request.pymol}});
    }
    if (!request.chimerax.empty()) {
        if (molecule.word_records)
            diagnostics.note("--chimerax: " + molecule.name +
                             " holds ATOM records that read only by their words, not by the "
                             "columns of the PDB format, which ChimeraX reads: the script opens "
                             "it as it is (the file of --rotated, or the archive's file, opens "
                             "as read)");
        write_chimerax_script(request.chimerax, molecule, r);
        files.push_back({{"option", "chimerax"}, {"path", request.chimerax}});
    }
    if (!request.html.empty()) {
        write_html_report(request.html, molecule, r, run_json(r, inputs, diagnostics.entries()));
        files.push_back({{"option", "html"}, {"path", request.html}});
    }
}

}  // namespace kavo

/*
 * Turns a finished run into the files that were asked for and records each one in a JSON list.
 * molecule_of gathers the atoms, labels, secondary structure and model position into one Molecule,
 * which write_views hands to the writers together with the result. The views are taken in a fixed
 * order, because the notes raised by the earlier ones have to be among the diagnostics when the
 * page is written. refused_ending stands apart and only judges whether a path's ending suits a
 * view.
 */
#include "report/views.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <vector>

#include "comparison/svd_fit.h"
#include "input/secondary_structure.h"
#include "report/html_report.h"
#include "report/molecule_scripts.h"
#include "report/molecule_view.h"
#include "report/plot.h"
#include "report/rotated_structure.h"

namespace kavo {

namespace {

ResidualPanel residual_panel(const std::string& title, const Comparison& c) {
    ResidualPanel p;
    p.title = title;
    // The sign is measured minus predicted: 10.0 measured against 8.5 predicted is drawn at +1.5.
    for (const CouplingPoint& q : coupling_points(c))
        p.points.push_back({q.residue, q.measured_nh - q.predicted_nh, q.type});
    return p;
}

nlohmann::json rows_json(const double rows[3][3]) {
    nlohmann::json out = nlohmann::json::array();
    // Each braced triple becomes an inner array, so the result is three arrays of three numbers,
    // in the order of the rows.
    for (int i = 0; i < 3; ++i) out.push_back({rows[i][0], rows[i][1], rows[i][2]});
    return out;
}

}  // namespace

std::optional<std::string> refused_ending(const std::string& view, const std::string& path) {
    if (view == "rotated")
        return structure_format_of(path) ? std::nullopt
                                         : std::optional<std::string>(".pdb, .ent, .cif or .mmcif");
    if (view == "plot-residuals")
        return plot_format_of(path) ? std::nullopt
                                    : std::optional<std::string>(".svg, .png or .pdf");
    // A view name that matches none of the names tested here gets the HTML endings.
    const std::vector<std::string> endings = view == "pymol" ? std::vector<std::string>{".pml"}
                                             : view == "chimerax"
                                                 ? std::vector<std::string>{".cxc"}
                                                 : std::vector<std::string>{".html", ".htm"};
    // The path has to be longer than the ending, so a file called just ".pml" is refused. The
    // comparison is case-sensitive: "a.PML" is refused too.
    for (const std::string& e : endings)
        if (path.size() > e.size() && path.compare(path.size() - e.size(), e.size(), e) == 0)
            return std::nullopt;
    return endings.size() == 1 ? endings[0] : ".html or .htm";
}

Molecule molecule_of(const std::string& name, const StructureSource& source,
                     const StructureSelection& selection, const Atoms& atoms,
                     StructureSummary& summary) {
    Molecule m;
    m.name = name;
    m.atoms = atoms;
    // The labels are moved out, so the caller can't count on them in its summary afterwards; the
    // model list and word_records stay there and are read below.
    m.labels = std::move(summary.labels);
    m.secondary = secondary_structure(source);
    // With the error code a failed lookup doesn't throw, and the name as given serves as the path.
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(name, ec);
    m.path = ec ? name : absolute.lexically_normal().string();
    m.format = source.format;
    m.gzipped = source.gzipped;
    m.model_count = std::max<int>(1, static_cast<int>(summary.models.size()));
    // model_position is a place counted from 1, not a model number: with models 3, 5 and 9 in the
    // file, a selection of 5 gives 2. A selection of 0 or a file with a single model leaves the
    // default.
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
        // Without a fit there is only the note: no file is written and no entry is added, and the
        // other views still follow.
        if (choice == TensorChoice::fit && !r.svd) {
            diagnostics.note("--rotated-frame=fit: no SVD fit in this run (it needs at least " +
                                 std::to_string(min_svd_couplings) +
                                 " measured couplings with a vector), so no rotated structure",
                             DiagnosticCode::rotated_without_fit);
        } else {
            write_rotated_structure(request.rotated, molecule, r, choice);
            // The frame comes from the tensor that `choice` names, so the rotation in the entry
            // belongs to the same tensor as its "frame" label.
            const PrincipalFrame f =
                principal_frame(choice == TensorChoice::fit ? r.svd->tensor : r.tensor);
            files.push_back({{"option", "rotated"},
                             {"path", request.rotated},
                             {"frame", choice == TensorChoice::fit ? "fit" : "predicted"},
                             {"centre", {r.frame.centre[0], r.frame.centre[1], r.frame.centre[2]}},
                             {"rotation", rows_json(f.rows)}});
        }
    }
    if (!request.plot_residuals.empty() && !r.comparison)
        diagnostics.note("plot-residuals: no measured couplings in this run, so no residual plot",
                         DiagnosticCode::residual_plot_without_couplings);
    if (!request.plot_residuals.empty() && r.comparison) {
        ResidualPlotData data;
        data.title = plot_title(molecule.name, r.settings);
        data.panels.push_back(
            residual_panel(prediction_panel_title(r.electrostatics.has_value()), *r.comparison));
        // The prediction's panel comes first; the fit adds a second one only when the run has it.
        if (r.svd) data.panels.push_back(residual_panel("SVD fit", r.svd->comparison));
        for (const SecondaryElement& e : sequence_band(molecule))
            data.secondary.push_back({e.kind == SecondaryElement::Kind::helix, e.first, e.last});
        write_residual_plot(request.plot_residuals, data);
        files.push_back({{"option", "plot-residuals"}, {"path", request.plot_residuals}});
    }
    if (!request.pymol.empty()) {
        write_pymol_script(request.pymol, molecule, r);
        files.push_back({{"option", "pymol"}, {"path", request.pymol}});
    }
    if (!request.chimerax.empty()) {
        // This only warns; the script is written either way.
        if (molecule.word_records)
            diagnostics.note(
                "--chimerax: " + molecule.name +
                    " holds ATOM records that read only by their words, not by the "
                    "columns of the PDB format, which ChimeraX reads: the script opens "
                    "it as it is (the file of --rotated, or the archive's file, opens "
                    "as read)",
                DiagnosticCode::chimerax_word_records, DiagnosticSubject::at(molecule.name));
        write_chimerax_script(request.chimerax, molecule, r);
        files.push_back({{"option", "chimerax"}, {"path", request.chimerax}});
    }
    if (!request.html.empty()) {
        // The diagnostics are read at this point, so the notes of the views above are in the page.
        // A view added after this one would have its notes missing from it.
        write_html_report(request.html, molecule, r, run_json(r, inputs, diagnostics.entries()));
        files.push_back({{"option", "html"}, {"path", request.html}});
    }
}

}  // namespace kavo

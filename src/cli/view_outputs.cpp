#include "cli/view_outputs.h"

#include "comparison/svd_fit.h"
#include "core/error.h"
#include "input/secondary_structure.h"
#include "report/molecule_view.h"
#include "report/output_file.h"
#include "report/rotated_structure.h"

namespace kavo {

namespace {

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
    if (v.molecule() && o.ensemble)
        fatal_exit(
            "kavo: --rotated shows one structure; with --ensemble, choose one model with "
            "--model=N\n");
    return v;
}

void add_view_files(const LongOptions& o, std::vector<RunFile>& files) {
    if (!o.rotated.empty()) files.push_back({"rotated", o.rotated});
}

void refuse_views_in_batch(const LongOptions& o) {
    const std::pair<const char*, const std::string*> views[] = {{"rotated", &o.rotated}};
    for (const auto& [name, value] : views)
        if (!value->empty())
            fatal_exit(format("kavo: --%s shows one run; it does not go with --batch\n", name));
}

Molecule molecule_of(const std::string& name, const StructureSource& source, const Atoms& atoms,
                     StructureSummary& summary) {
    Molecule m;
    m.name = name;
    m.atoms = atoms;
    m.labels = std::move(summary.labels);
    m.secondary = secondary_structure(source);
    return m;
}

void write_views(const ViewRequest& request, const Molecule& molecule, const RunResult& r,
                 Diagnostics& diagnostics, nlohmann::json& files) {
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
}

}  // namespace kavo

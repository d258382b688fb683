/*
 * Turns the view options of the command line into a ViewRequest and stops the program with a
 * message when they conflict with each other, with missing couplings, or with an ensemble or batch
 * run. The checks stand before the run so that a bad option costs no computation. An empty path
 * means throughout that the view was not asked for.
 */
#include "cli/view_outputs.h"

#include "core/error.h"
#include "report/output_file.h"

namespace kavo {

namespace {

// Refuses a file whose ending names no format of its view, then checks that
// it can be written.
void check_view_file(const char* view, const std::string& path) {
    if (path.empty()) return;
    // A value here means refusal, and it holds the endings to name in the message; no value lets
    // the path go on to the write check.
    if (const auto accepted = refused_ending(view, path))
        fatal_exit(
            format("kavo: --%s file '%s' must end in %s\n", view, path.c_str(), accepted->c_str()));
    check_output_path(view, path);
}

}  // namespace

ViewRequest check_view_options(const LongOptions& o, bool couplings) {
    ViewRequest v;
    v.rotated = o.rotated;
    v.rotated_fit = o.rotated_frame == "fit";
    v.pymol = o.pymol;
    v.chimerax = o.chimerax;
    v.plot_residuals = o.plot_residuals;
    v.html = o.html;
    // Tested on the raw option, because v.rotated_fit is also false for a frame other than "fit"
    // and would let a stray --rotated-frame pass.
    if (!o.rotated_frame.empty() && v.rotated.empty())
        fatal_exit(
            "kavo: --rotated-frame chooses the frame of --rotated=FILE, which is not given\n");
    if (v.rotated_fit && !couplings)
        fatal_exit(
            "kavo: --rotated-frame=fit needs measured couplings (-D[coupling-file]) for the "
            "fit\n");
    check_view_file("rotated", v.rotated);
    // Comes before the file check, so missing couplings are reported ahead of a bad ending.
    if (!v.plot_residuals.empty() && !couplings)
        fatal_exit(
            "kavo: --plot-residuals needs measured couplings (-D[coupling-file]): it plots "
            "measured minus predicted couplings\n");
    check_view_file("plot-residuals", v.plot_residuals);
    check_view_file("pymol", v.pymol);
    check_view_file("chimerax", v.chimerax);
    check_view_file("html", v.html);
    // The message names the first view given in the order below: with both --pymol and --html it
    // says pymol. The final "html" relies on molecule() being true only if one of these four is
    // set.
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
    // The first member is the option's name without dashes, paired with its path.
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
    // Stops at the first view given, so the order of the table decides which option the message
    // names.
    for (const auto& [name, value] : views)
        if (!value->empty())
            fatal_exit(format("kavo: --%s shows one run; it does not go with --batch\n", name));
}

}  // namespace kavo

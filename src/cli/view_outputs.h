// The outputs that show the run on the molecule or along the sequence:
// --rotated, --rotated-frame, --pymol, --chimerax, --plot-residuals, --html, checked
// before the run and written when it ends.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "cli/long_options.h"
#include "core/diagnostics.h"
#include "input/structure_reader.h"
#include "report/json_report.h"
#include "report/molecule.h"
#include "report/output_file.h"
#include "run/run.h"

namespace kavo {

struct ViewRequest {
    std::string rotated;  // empty: none
    bool rotated_fit = false;
    std::string pymol, chimerax;
    std::string plot_residuals;
    std::string html;

    // These show one structure.
    bool molecule() const {
        return !rotated.empty() || !pymol.empty() || !chimerax.empty() || !html.empty();
    }
    bool any() const { return molecule() || !plot_residuals.empty(); }
};

// Throws Fatal for a file that cannot be written, an ending that names no
// format, or an option that needs what the command line lacks (-D, one
// structure).
ViewRequest check_view_options(const LongOptions& options, bool couplings);

// The files the view options name, for the check that outputs and inputs
// are apart.
void add_view_files(const LongOptions& options, std::vector<RunFile>& files);

// A batch runs many structures: the views of one run are refused.
void refuse_views_in_batch(const LongOptions& options);

// The molecule of the views: the atoms read with the names the reader kept
// (StructureSelection::labels) and the file's secondary structure.
Molecule molecule_of(const std::string& name, const StructureSource& source,
                     const StructureSelection& selection, const Atoms& atoms,
                     StructureSummary& summary);

// Writes each file asked for; a view that needs what the run did not make
// (a fit) gets a note instead. Each file written is appended to `files`
// ({"option", "path", ...}). The page (--html) comes last, with the run's
// document (`inputs` and every message so far).
void write_views(const ViewRequest& request, const Molecule& molecule, const RunResult& r,
                 const JsonInputs& inputs, Diagnostics& diagnostics, nlohmann::json& files);

}  // namespace kavo

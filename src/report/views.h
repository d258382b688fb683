// The views of a run on the molecule and along the sequence, written from its
// result: the files of the command line's --rotated, --pymol, --chimerax,
// --plot-residuals and --html, and of Python's write_views.
#pragma once

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "core/diagnostics.h"
#include "input/structure_reader.h"
#include "report/json_report.h"
#include "report/molecule.h"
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

// The endings the file of a view takes ("rotated", "pymol", "chimerax",
// "plot-residuals", "html") as a message lists them (".html or .htm") when
// `path` ends in none of them; nothing when it ends in one.
std::optional<std::string> refused_ending(const std::string& view, const std::string& path);

// The molecule of the views: the atoms read with the names the reader kept
// (StructureSelection::labels) and the file's secondary structure.
Molecule molecule_of(const std::string& name, const StructureSource& source,
                     const StructureSelection& selection, const Atoms& atoms,
                     StructureSummary& summary);

// Writes each file asked for; a view that needs what the run did not make
// (a fit, couplings) gets a note instead. Each file written is appended to
// `files` ({"option", "path", ...}). The page (--html) comes last, with the
// run's document (`inputs` and every message so far).
void write_views(const ViewRequest& request, const Molecule& molecule, const RunResult& r,
                 const JsonInputs& inputs, Diagnostics& diagnostics, nlohmann::json& files);

}  // namespace kavo

// --html: one self-contained page of a run that opens in a browser without a
// network: the settings and every message, the tensors, an interactive
// correlation plot and residual plot, and the molecule in 3-D (3Dmol.js,
// inlined with its licence) with the tensors' axes and the residues coloured
// by their misfit.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "report/molecule.h"
#include "run/run.h"

namespace kavo {

// The page. `report` is the run's JSON document (run_json), whose settings,
// messages, tensors and statistics the page shows.
std::string html_page(const Molecule& m, const RunResult& r, const nlohmann::json& report);

// Writes it (through a temporary beside `path`); Fatal naming the file when
// it cannot be written.
void write_html_report(const std::string& path, const Molecule& m, const RunResult& r,
                       const nlohmann::json& report);

}  // namespace kavo

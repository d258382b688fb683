// --pymol and --chimerax: scripts that show the structure with the principal
// axes of the predicted and the fitted tensor as arrows through its centre,
// and its residues coloured by how far their couplings are from the
// prediction.
#pragma once

#include <string>

#include "report/molecule.h"
#include "run/run.h"

namespace kavo {

// A PyMOL script (.pml). The atoms read are written into the script, so it
// shows what the run read wherever it is opened.
std::string pymol_script(const Molecule& m, const RunResult& r);

// A ChimeraX command script (.cxc). ChimeraX reads no inline structure: the
// script opens the structure file by its absolute path and closes the models
// and deletes the chains the run did not read.
std::string chimerax_script(const Molecule& m, const RunResult& r);

// Write them (through a temporary file beside `path`); Fatal naming the
// option's file when it cannot be written.
void write_pymol_script(const std::string& path, const Molecule& m, const RunResult& r);
void write_chimerax_script(const std::string& path, const Molecule& m, const RunResult& r);

}  // namespace kavo

// Reads a structure file in whichever format its bytes show (see
// structure_formats.h): PDB-format text, also decompressed, goes to the PDB
// reader unchanged; mmCIF to the mmCIF reader.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/diagnostics.h"
#include "core/records.h"
#include "input/pdb_reader.h"
#include "input/structure_formats.h"

namespace kavo {

// A structure file's text, read once: decompressed, its format told.
struct StructureSource {
    std::string name;  // as given, for messages
    std::string text;
    StructureFormat format = StructureFormat::pdb;
    bool gzipped = false;
    // PDB format: where its models lie, made by the first reading of one
    // model of an ensemble and used by the others.
    std::shared_ptr<const PdbTextIndex> pdb_index;
};

// Opens and reads the file within the limits, or ends the run naming it.
StructureSource load_structure(const std::string& name, const InputLimits& limits = {});

// Reads the atoms of `selection` into `atoms` (positions 1..n) and returns n.
int read_structure(StructureSource& source, const StructureSelection& selection, Atoms& atoms,
                   StructureSummary& summary, Diagnostics& diagnostics);

// The model numbers of the structure in file order, each once.
std::vector<int> structure_models(const StructureSource& source);

// Both steps.
int read_structure(const std::string& name, const StructureSelection& selection, Atoms& atoms,
                   StructureSummary& summary, Diagnostics& diagnostics);

}  // namespace kavo

// Structure file reader: the ATOM records of a file of the PDB kind.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "core/diagnostics.h"
#include "core/records.h"
#include "input/structure_formats.h"

namespace kavo {

// Reads the open file (the caller closes it) into `atoms` (positions 1..n)
// and returns n; `dateiname` names the file in messages.
int reading_PDBfile(std::FILE* file, const std::string& dateiname, Atoms& atoms,
                    Diagnostics& diagnostics);

// Opens the file (or ends the run naming it) and reads it as above.
int reading_PDBfile(const std::string& dateiname, Atoms& atoms, Diagnostics& diagnostics);

// Where the models of a PDB-format text lie and where a reading of it stops
// on its way through the records: made once, it lets the reading of each
// model of an ensemble start at that model's first record.
class PdbTextIndex;
std::shared_ptr<const PdbTextIndex> index_pdb_text(const std::string& text);

// The same on the file's text (scanned in place), reading only the atoms of
// `selection`; `summary` (if given) receives the models found. Messages
// about models and chains name the file `dateiname`. With `index` (of this
// text) the reading of one model skips what lies before it, with the same
// result.
int reading_PDBtext(std::string& text, Atoms& atoms, Diagnostics& diagnostics,
                    const StructureSelection& selection = {}, StructureSummary* summary = nullptr,
                    const std::string& dateiname = "", const PdbTextIndex* index = nullptr);

// The model numbers of a PDB-format text in file order (lines beginning with
// MODEL; a text without them holds model 1).
std::vector<int> pdb_model_numbers(const std::string& text);

}  // namespace kavo

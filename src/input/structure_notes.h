// Notes on what a structure file holds besides what its reader takes: the
// records the reader leaves out, and why a path opens as no file.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "core/diagnostics.h"
#include "core/records.h"
#include "core/settings.h"

namespace kavo {

// What a structure file holds besides what the reader takes.
struct StructureScan {
    long long atom_lines = 0;           // lines beginning with ATOM
    std::map<std::string, int> hetatm;  // residue name -> HETATM records
    // MODEL serials that stand on more than one MODEL line -> those lines.
    std::map<int, std::vector<long long>> repeated_models;
};

// Scans a regular file (anything else, such as a pipe, gives an empty scan).
StructureScan scan_structure_file(const std::string& file_name);
// The same on PDB-format text already read (also decompressed).
StructureScan scan_structure_text(const std::string& text);

// Before reading (its fatal ends may follow): the HETATM records the reader
// skips, more ATOM records than a run can read, and MODEL serials that stand
// twice (their models are read as one).
void note_structure_scan(const std::string& file_name, const StructureScan& scan,
                         Diagnostics& notes);

// After reading: one summary of the records left out for unknown names, from
// the reader's messages emitted since entry `first`; `nonfinite` of them were
// left out for coordinates that are not finite numbers, and are named so.
void note_unknown_names(const std::string& file_name, const Diagnostics& diagnostics,
                        std::size_t first, Diagnostics& notes, int nonfinite = 0);

// When the structure file cannot be opened or read: why, where the message
// "There is no such file!" does not say it (a folder, a loop of links, a link
// to nothing, no permission).
void note_unreadable_file(const std::string& file_name, Diagnostics& notes);

// Without a chain choice: chains that hold the same residues, numbers and
// names alike, are read together as one molecule, which is wrong for the
// conformers of an ensemble or copies in one file.
void note_identical_chains(const std::string& file_name, const Atoms& atoms, Diagnostics& notes);

}  // namespace kavo

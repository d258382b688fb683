// kavo.Structure: the atom record of one molecule.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/diagnostics.h"
#include "core/records.h"
#include "input/secondary_structure.h"
#include "input/structure_formats.h"
#include "selection/flexible_ends.h"

namespace kavo::python {

struct StructureObject {
    kavo::Atoms atoms;
    std::vector<kavo::Diagnostic> diagnostics;
    std::string format = "arrays";  // "pdb", "mmcif", or "arrays" (from_arrays)
    bool gzipped = false;
    int model = 0;            // the model read; 0: every model
    std::vector<int> models;  // model numbers of the file, in file order
    // The names of each atom as given (file or arrays), positions 1..n.
    std::vector<kavo::AtomLabel> labels{kavo::AtomLabel{}};
    // from_arrays: the row of xyz that each atom (1..n, in order) came from,
    // and the number of rows given; a trajectory's frames fill the atoms
    // from rows of the same layout.
    std::vector<int> rows;
    int rows_given = 0;
    // Read from a file: its path, the chains chosen, the helices and strands
    // it records, and whether some records read only by their words (the
    // views of write_views).
    std::string path;
    std::vector<std::string> chains_read;
    std::vector<kavo::SecondaryElement> secondary;
    bool word_records = false;
    // What the file tells about flexible residues (the spread of its models,
    // a predictor's confidence), for trim_flexible and the note.
    std::optional<kavo::ResidueMeasure> flexibility;
};

}  // namespace kavo::python

// The structure as read, for the outputs that show it: the rotated structure,
// the PyMOL and ChimeraX scripts and the browser page.
#pragma once

#include <string>
#include <vector>

#include "core/records.h"
#include "input/secondary_structure.h"
#include "input/structure_formats.h"

namespace kavo {

struct Molecule {
    std::string name;               // the structure file as given
    Atoms atoms;                    // every atom read, positions 1..n
    std::vector<AtomLabel> labels;  // their names as written, positions 1..n
    std::vector<SecondaryElement> secondary;

    // Which part of the file was read, for a program that opens the file
    // itself: its absolute path, the position (from 1) of the model read
    // among the file's models when one of several was chosen (else 0), the
    // chains chosen (empty: all), and whether some records read only by
    // their words (StructureSummary::word_records).
    std::string path;
    StructureFormat format = StructureFormat::pdb;
    bool gzipped = false;
    int model_position = 0, model_count = 1;
    std::vector<std::string> chains;
    bool word_records = false;
};

// Where the atoms go when written: r' = rows · (r − centre). The identity
// keeps them as read.
struct Placement {
    double centre[3]{};
    double rows[3][3]{{1.0, 0.0, 0.0}, {0.0, 1.0, 0.0}, {0.0, 0.0, 1.0}};
};

// out = rows · (in − centre).
inline void place(const Placement& p, const double in[3], double out[3]) {
    const double d[3] = {in[0] - p.centre[0], in[1] - p.centre[1], in[2] - p.centre[2]};
    for (int k = 0; k < 3; ++k)
        out[k] = p.rows[k][0] * d[0] + p.rows[k][1] * d[1] + p.rows[k][2] * d[2];
}

enum class StructureFileFormat { pdb, mmcif };

// The atoms of `m` as a PDB-format or mmCIF text, written by gemmi. Each
// remark becomes a "REMARK 999" line (PDB) or a comment line before the data
// block (mmCIF).
std::string structure_text(const Molecule& m, StructureFileFormat format,
                           const std::vector<std::string>& remarks = {},
                           const Placement& placement = {});

}  // namespace kavo

// The per-residue confidence that structure predictors write into the
// B-factor column, read only when the file says it holds a predicted model.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "input/structure_formats.h"

namespace kavo {

struct ResidueConfidence {
    char chain = ' ';
    int residue = 0;
    double value = 0.0;  // 0-100 (a file that writes 0-1 is scaled)
};

// The confidence of each residue's CA in the chosen model (the first when
// `selection` chooses none), in file order; nothing when the file does not
// say that it holds a predicted model. PDB format: an EXPDTA record naming a
// theoretical or predicted model, a TITLE naming a prediction, or a REMARK
// naming pLDDT, before the first atom. mmCIF: a _ma_qa_metric category
// (ModelCIF) or an _exptl.method naming a theoretical or predicted model.
std::optional<std::vector<ResidueConfidence>> predicted_model_confidence(
    std::string_view text, StructureFormat format, const StructureSelection& selection);

}  // namespace kavo

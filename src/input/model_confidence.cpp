/*
 * Extracts one confidence value for each CA atom from the B-factor field of a PDB or mmCIF text,
 * provided the text declares itself a prediction. The entry point picks a reader by format; both
 * readers look for the declaration, settle on one model, keep the first usable CA for a chain and
 * residue number, and pass the list through the same scaling step. No declaration gives no result,
 * while a declared prediction without usable CA atoms gives an empty list.
 */
#include "input/model_confidence.h"

#include <gemmi/cif.hpp>

#include <algorithm>
#include <cctype>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>

#include "core/numbers.h"
#include "core/text_fields.h"
#include "input/mmcif_document.h"

namespace kavo {

namespace {

namespace cif = gemmi::cif;

std::string upper(std::string_view s) {
    std::string u(s);
    for (char& c : u) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return u;
}

bool names_prediction(std::string_view text) {
    const std::string u = upper(text);
    return u.find("THEORETICAL MODEL") != std::string::npos ||
           u.find("PREDICTED") != std::string::npos || u.find("PREDICTION") != std::string::npos;
}

// 0-1 confidences become 0-100.
void to_percent(std::vector<ResidueConfidence>& v) {
    if (v.empty()) return;
    // The scale is judged from the whole list: 0.42 and 0.91 become 42 and 91, but a single 57.3
    // leaves even a 0.8 beside it unchanged.
    const bool fraction =
        std::all_of(v.begin(), v.end(), [](const ResidueConfidence& c) { return c.value <= 1.0; });
    if (fraction)
        for (auto& c : v) c.value *= 100.0;
}

std::optional<std::vector<ResidueConfidence>> from_pdb(std::string_view text,
                                                       const StructureSelection& selection) {
    bool predicted = false;
    std::vector<ResidueConfidence> out;
    std::set<std::pair<char, int>> seen;
    int model = 0;
    bool seen_model = false, in_wanted = true;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        const std::string_view record = line.substr(0, std::min<size_t>(6, line.size()));
        const bool header = record == "EXPDTA" || record.substr(0, 5) == "TITLE";
        const bool remark = record == "REMARK";
        // The search for a declaration ends at the first MODEL record or the first CA kept, so a
        // later REMARK cannot change the verdict.
        if (!seen_model && out.empty() &&
            ((header && names_prediction(line)) ||
             (remark && upper(line).find("PLDDT") != std::string::npos)))
            predicted = true;
        if (record.substr(0, 5) == "MODEL") {
            const auto n = parse_int_field(trimmed(line.substr(5)));
            model = n ? *n : 0;
            // With no model chosen, the first MODEL record is taken whatever its number; otherwise
            // the numbers must match. A file without MODEL records keeps the initial true, so its
            // atoms are read even when a model number was asked for.
            in_wanted = selection.model == 0 ? !seen_model : model == selection.model;
            seen_model = true;
            continue;
        }
        if (!predicted) {
            if (record.substr(0, 4) == "ATOM") return std::nullopt;
            continue;
        }
        if (!in_wanted || record.substr(0, 4) != "ATOM") continue;
        if (trimmed(columns(line, 13, 16)) != "CA") continue;
        const auto resnr = parse_int_field(trimmed(columns(line, 23, 26)));
        const auto b = parse_double_field(trimmed(columns(line, 61, 66)));
        const char chain = line.size() >= 22 ? line[21] : ' ';
        // An alternate location repeats the chain and residue number, so the first CA wins. A CA
        // whose number or B-factor does not parse is skipped before the insert and does not block
        // a later one.
        if (!resnr || !b || !seen.insert({chain, *resnr}).second) continue;
        out.push_back({chain, *resnr, *b});
    }
    if (!predicted) return std::nullopt;
    to_percent(out);
    return out;
}

std::optional<std::vector<ResidueConfidence>> from_mmcif(std::string_view text,
                                                         const StructureSelection& selection) {
    cif::Document& doc = mmcif_document(text, "structure");
    if (doc.blocks.empty()) return std::nullopt;
    cif::Block& block = doc.blocks.front();
    bool predicted = false;
    for (const std::string& category : block.get_mmcif_category_names())
        predicted = predicted || category.rfind("_ma_qa_metric", 0) == 0;
    for (const std::string& method : block.find_values("_exptl.method"))
        predicted = predicted || names_prediction(cif::as_string(method));
    if (!predicted) return std::nullopt;
    // gemmi treats a tag with a leading '?' as optional; without B_iso_or_equiv the table is empty
    // and so is the result. The numbers passed to pick and has are positions in this list, so both
    // must change together.
    cif::Table t = block.find(
        "_atom_site.", {"B_iso_or_equiv", "?auth_atom_id", "?label_atom_id", "?auth_seq_id",
                        "?label_seq_id", "?auth_asym_id", "?label_asym_id", "?pdbx_PDB_model_num"});
    std::vector<ResidueConfidence> out;
    std::set<std::pair<char, int>> seen;
    std::string first_model;
    for (auto row : t) {
        auto pick = [&row](int a, int b) {
            // The auth column wins whenever the loop has it; the label column stands in for a
            // missing column, not for a null in a single row.
            return row.has(a) ? cif::as_string(row[a]) : row.has(b) ? cif::as_string(row[b]) : "";
        };
        if (pick(1, 2) != "CA") continue;
        const std::string m = row.has(7) ? cif::as_string(row[7]) : "1";
        if (first_model.empty()) first_model = m;
        if (selection.model != 0 ? m != std::to_string(selection.model) : m != first_model)
            continue;
        const auto resnr = parse_int_field(pick(3, 4));
        const auto b = parse_double_field(cif::as_string(row[0]));
        const std::string chain = pick(5, 6);
        const char c = chain.empty() ? ' ' : chain[0];
        if (!resnr || !b || !seen.insert({c, *resnr}).second) continue;
        out.push_back({c, *resnr, *b});
    }
    to_percent(out);
    return out;
}

}  // namespace

std::optional<std::vector<ResidueConfidence>> predicted_model_confidence(
    std::string_view text, StructureFormat format, const StructureSelection& selection) {
    try {
        return format == StructureFormat::mmcif ? from_mmcif(text, selection)
                                                : from_pdb(text, selection);
    } catch (const std::runtime_error&) {
        // The structure reader reports a damaged file; here it just has no confidence.
        return std::nullopt;
    }
}

}  // namespace kavo

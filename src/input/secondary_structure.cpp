/*
 * Collects the helix and strand residue ranges that a structure text records. The source's format
 * picks one of two paths: the PDB path cuts fixed columns out of each line, while the mmCIF path
 * queries tables of the parsed document through gemmi. Both need two readable residue numbers for
 * an element and drop a record without them, giving no message.
 */
#include "input/secondary_structure.h"

#include <gemmi/cif.hpp>

#include <new>
#include <optional>
#include <string_view>

#include "core/numbers.h"
#include "core/text_fields.h"
#include "input/mmcif_document.h"

namespace kavo {

namespace {

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    // A carriage return is stripped only at the back, where a CRLF line end leaves it.
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

std::optional<int> number(std::string_view field) { return parse_int_field(trim(field)); }

// One HELIX or SHEET record: the chain column and the two residue-number
// fields of its first and last residue.
std::optional<SecondaryElement> record(std::string_view line, SecondaryElement::Kind kind,
                                       size_t chain, size_t first, size_t last) {
    // Columns count from 1 with both ends included: for a helix, first = 22 reads columns 22 to 25
    // and so leaves out the insertion code in column 26.
    const auto from = number(columns(line, first, first + 3));
    const auto to = number(columns(line, last, last + 3));
    if (!from || !to) return std::nullopt;
    SecondaryElement e;
    e.kind = kind;
    e.chain = std::string(trim(columns(line, chain, chain)));
    e.first = *from;
    e.last = *to;
    return e;
}

namespace cif = gemmi::cif;

// A column the table lacks gives an empty string, and so do the CIF null marks ? and . through
// as_string, which also removes quotes.
std::string value(cif::Table::Row& row, int col) {
    if (!row.has(static_cast<size_t>(col))) return {};
    return cif::as_string(row[col]);
}

// Rows of `category` (its first column `key`: the helix type or the sheet)
// with the chain and the first and last residue: the author columns, or the
// label ones where a writer left those out.
void ranges(cif::Block& block, const std::string& category, const std::string& key,
            SecondaryElement::Kind kind, std::vector<SecondaryElement>& out) {
    cif::Table table =
        block.find(category, {key, "?beg_auth_asym_id", "?beg_label_asym_id", "?beg_auth_seq_id",
                              "?beg_label_seq_id", "?end_auth_seq_id", "?end_label_seq_id"});
    if (!table.ok()) return;
    auto pick = [&table](int author, int label) {
        return table.has_column(author) ? author : label;
    };
    // Chosen once per table by which columns exist, not row by row: an unset author value is not
    // replaced by its label value.
    const int chain = pick(1, 2), first = pick(3, 4), last = pick(5, 6);
    for (auto row : table) {
        // _struct_conf can list turns as well: HELX_P passes here, TURN_P does not.
        if (kind == SecondaryElement::Kind::helix && value(row, 0).rfind("HELX", 0) != 0) continue;
        const auto from = parse_int_field(value(row, first));
        const auto to = parse_int_field(value(row, last));
        if (!from || !to) continue;
        out.push_back({kind, value(row, chain), *from, *to});
    }
}

}  // namespace

std::vector<SecondaryElement> pdb_secondary_structure(const std::string& text) {
    std::vector<SecondaryElement> out;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        const std::string_view line = std::string_view(text).substr(pos, end - pos);
        std::optional<SecondaryElement> e;
        if (line.substr(0, 6) == "HELIX ")
            e = record(line, SecondaryElement::Kind::helix, 20, 22, 34);
        else if (line.substr(0, 6) == "SHEET ")
            e = record(line, SecondaryElement::Kind::strand, 22, 23, 34);
        if (e) out.push_back(*e);
        pos = end + 1;
    }
    return out;
}

std::vector<SecondaryElement> mmcif_secondary_structure(const std::string& text) {
    std::vector<SecondaryElement> out;
    try {
        cif::Document& doc = mmcif_document(text, "structure");
        for (cif::Block& block : doc.blocks) {
            // The first block with atom sites is the one used; blocks before it without
            // coordinates are passed over.
            if (!block.find_mmcif_category("_atom_site.").ok()) continue;
            ranges(block, "_struct_conf.", "conf_type_id", SecondaryElement::Kind::helix, out);
            ranges(block, "_struct_sheet_range.", "sheet_id", SecondaryElement::Kind::strand, out);
            break;
        }
    } catch (const std::bad_alloc&) {
        // bad_alloc is a std::exception too, so it is caught first; otherwise a lack of memory
        // would look like a file that records no elements.
        throw;
    } catch (const std::exception&) {
        // Helices may already be in the list when the sheet table throws; clearing it avoids
        // returning half a result.
        out.clear();  // the atom reader names what is wrong with the file
    }
    return out;
}

std::vector<SecondaryElement> secondary_structure(const StructureSource& source) {
    return source.format == StructureFormat::mmcif ? mmcif_secondary_structure(source.text)
                                                   : pdb_secondary_structure(source.text);
}

}  // namespace kavo

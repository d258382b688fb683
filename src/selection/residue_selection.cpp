/*
 * Parses residue ranges from option text, splits a structure's residues into used and left out,
 * and turns residue lists back into atoms, masks or printed text. Ranges from parse_residue_ranges
 * go to choose_residues, which tests each entry of residues_of against them; its lists then suit
 * residue_list, atom_mask and atoms_of_residues. A residue is identified by chain and number
 * together, and atoms are counted from 1.
 */
#include "selection/residue_selection.h"

#include <algorithm>
#include <charconv>
#include <set>
#include <utility>

namespace kavo {

namespace {

// A signed decimal number at the start of `s`; `s` moves past it.
bool take_number(std::string_view& s, int& value) {
    // from_chars takes a leading minus but skips no spaces, so " 5" fails, as does a number too
    // large for int. On failure `s` keeps its text.
    const char* first = s.data();
    const char* last = first + s.size();
    if (first == last || *first == '+') return false;
    const auto r = std::from_chars(first, last, value);
    if (r.ec != std::errc()) return false;
    s.remove_prefix(static_cast<size_t>(r.ptr - first));
    return true;
}

std::optional<ResidueRange> parse_range(std::string_view item) {
    ResidueRange range;
    const size_t colon = item.find(':');
    if (colon != std::string_view::npos) {
        // The colon must be the second character, so the chain is exactly one letter: "A:5" leaves
        // "5", while "AB:5" and ":5" are refused.
        if (colon != 1 || item[0] == ' ' || item[0] == ',') return std::nullopt;
        range.chain = item[0];
        item.remove_prefix(2);
    }
    if (!take_number(item, range.first)) return std::nullopt;
    range.last = range.first;
    // The first number has already taken its own minus, so the next '-' is the separator: "-3--1"
    // reads -3, drops one '-', then reads -1. Text after the last number makes the item invalid.
    if (!item.empty()) {
        if (item[0] != '-') return std::nullopt;
        item.remove_prefix(1);
        if (!take_number(item, range.last) || !item.empty()) return std::nullopt;
    }
    if (range.first > range.last) return std::nullopt;
    return range;
}

}  // namespace

std::optional<std::vector<ResidueRange>> parse_residue_ranges(std::string_view text) {
    std::vector<ResidueRange> ranges;
    size_t start = 0;
    while (true) {
        const size_t comma = text.find(',', start);
        // Without a further comma the count is huge and substr stops at the end of the text. Empty
        // text or a trailing comma gives an empty item, which fails, so one bad item rejects the
        // whole list.
        const auto range = parse_range(text.substr(start, comma - start));
        if (!range) return std::nullopt;
        ranges.push_back(*range);
        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }
    return ranges;
}

bool in_ranges(const std::vector<ResidueRange>& ranges, ResidueId r) {
    for (const ResidueRange& g : ranges)
        if ((g.chain == 0 || g.chain == r.chain) && r.number >= g.first && r.number <= g.last)
            return true;
    return false;
}

std::vector<ResidueId> residues_of(const Atoms& atoms) {
    std::vector<ResidueId> out;
    // The set keeps a residue single even when its atoms are not contiguous in the record.
    std::set<std::pair<char, int>> seen;
    for (int i = 1; i <= atoms.n(); ++i)
        if (seen.insert({atoms.chain[i], atoms.res_nr[i]}).second)
            out.push_back({atoms.chain[i], atoms.res_nr[i]});
    return out;
}

std::string residue_list(const std::vector<ResidueId>& residues) {
    std::string text;
    for (size_t k = 0; k < residues.size();) {
        size_t j = k;
        // Only a step of exactly +1 in the same chain extends a run: A 1, 2, 3, 5 gives
        // "A:1-3,A:5". A repeated or falling number starts a new item.
        while (j + 1 < residues.size() && residues[j + 1].chain == residues[k].chain &&
               residues[j + 1].number == residues[j].number + 1)
            ++j;
        if (!text.empty()) text.push_back(',');
        // A blank chain gets no prefix; parsed again, such an item has chain 0 and matches every
        // chain.
        if (residues[k].chain != ' ') {
            text.push_back(residues[k].chain);
            text.push_back(':');
        }
        text.append(std::to_string(residues[k].number));
        if (j > k) {
            text.push_back('-');
            text.append(std::to_string(residues[j].number));
        }
        k = j + 1;
    }
    return text;
}

std::vector<char> atom_mask(const Atoms& atoms, const std::vector<ResidueId>& kept) {
    std::set<std::pair<char, int>> keep;
    for (const ResidueId& r : kept) keep.insert({r.chain, r.number});
    std::vector<char> mask(static_cast<size_t>(atoms.n()) + 1, 0);
    for (int i = 1; i <= atoms.n(); ++i)
        mask[static_cast<size_t>(i)] = keep.count({atoms.chain[i], atoms.res_nr[i]}) ? 1 : 0;
    return mask;
}

Atoms atoms_of_residues(const Atoms& atoms, const std::vector<ResidueId>& kept) {
    // The mask is walked in atom order, so the order of `kept` has no effect on the result.
    const std::vector<char> mask = atom_mask(atoms, kept);
    Atoms out;
    for (int i = 1; i <= atoms.n(); ++i)
        if (mask[static_cast<size_t>(i)])
            out.push(atoms.atom[i], atoms.aa[i], atoms.atomno[i], atoms.res_nr[i], atoms.x[i],
                     atoms.y[i], atoms.z[i], atoms.chain[i]);
    return out;
}

ModelResidues choose_residues(const Atoms& atoms, const std::vector<ResidueRange>& keep,
                              const std::vector<ResidueRange>& leave_out) {
    ModelResidues m;
    m.all = residues_of(atoms);
    for (const ResidueId& r : m.all) {
        // An empty `keep` needs its own test because in_ranges finds nothing in an empty list. A
        // residue in both lists is left out.
        const bool used = (keep.empty() || in_ranges(keep, r)) && !in_ranges(leave_out, r);
        (used ? m.used : m.left_out).push_back(r);
    }
    return m;
}

std::string model_residues_note(const ModelResidues& m) {
    // The parenthesis opened here is closed in the return, so the left-out list falls inside it.
    std::string text = "residues of the model: " + residue_list(m.used) + " (" +
                       std::to_string(m.used.size()) + " of " + std::to_string(m.all.size());
    if (!m.left_out.empty()) text += "; left out: " + residue_list(m.left_out);
    return text + "); the couplings of every residue are compared";
}

}  // namespace kavo

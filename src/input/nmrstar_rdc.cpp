/*
 * Collects residual dipolar couplings from NMR-STAR and NEF text. gemmi parses the whole document,
 * then a Reader walks its blocks and save frames and turns the rows of recognised loops into
 * ListedCoupling records, trying alternative column names in a fixed order. The raw text is
 * scanned a second time to find the line of each value for messages, so the table of line offsets
 * must be filled before a loop is read. Rows without a value are counted and reported once at the
 * end.
 */
#include "input/nmrstar_rdc.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>
#include <limits>
#include <string_view>

#include <gemmi/cif.hpp>

#include "core/error.h"
#include "core/numbers.h"
#include "input/listed_support.h"

namespace kavo {

namespace {

namespace cif = gemmi::cif;

// Tag names of one loop category; the first column present is taken, and
// per row the first one that is not null.
struct Category {
    const char* prefix;
    std::vector<const char*> value, error, residue_1, residue_2, atom_1, atom_2, chain_1, chain_2,
        list_id;
};

// Within each list the order is the preference, with the author's identifiers first. The trailing
// dot of a prefix is part of the match and keeps "_RDC." from taking the tags of
// "_RDC_constraint.". The NEF entry names no list identifier, so it yields no column and no value
// for one.
const Category categories[] = {
    {"_RDC.",
     {"Val"},
     {"Val_err"},
     {"Auth_seq_ID_1", "Seq_ID_1", "Comp_index_ID_1"},
     {"Auth_seq_ID_2", "Seq_ID_2", "Comp_index_ID_2"},
     {"Auth_atom_ID_1", "Atom_ID_1"},
     {"Auth_atom_ID_2", "Atom_ID_2"},
     {"Auth_asym_ID_1", "Auth_entity_assembly_ID_1", "Entity_assembly_ID_1"},
     {"Auth_asym_ID_2", "Auth_entity_assembly_ID_2", "Entity_assembly_ID_2"},
     {"RDC_list_ID"}},
    {"_RDC_constraint.",
     {"RDC_val", "Val", "Target_value"},
     {"RDC_val_err", "Val_err", "Target_value_uncertainty"},
     {"Auth_seq_ID_1", "Seq_ID_1", "Comp_index_ID_1"},
     {"Auth_seq_ID_2", "Seq_ID_2", "Comp_index_ID_2"},
     {"Auth_atom_ID_1", "Atom_ID_1"},
     {"Auth_atom_ID_2", "Atom_ID_2"},
     {"Auth_asym_ID_1", "Auth_entity_assembly_ID_1", "Entity_assembly_ID_1"},
     {"Auth_asym_ID_2", "Auth_entity_assembly_ID_2", "Entity_assembly_ID_2"},
     {"RDC_constraint_list_ID"}},
    {"_nef_rdc_restraint.",
     {"target_value"},
     {"target_value_uncertainty"},
     {"sequence_code_1"},
     {"sequence_code_2"},
     {"atom_name_1"},
     {"atom_name_2"},
     {"chain_code_1"},
     {"chain_code_2"},
     {}},
};

// The result follows the order of names, not the order of columns in the file, so the preference
// survives. Tags the loop lacks are left out.
std::vector<int> columns(const cif::Loop& loop, const Category& cat,
                         const std::vector<const char*>& names) {
    std::vector<int> cols;
    for (const char* n : names) {
        const int c = loop.find_tag(std::string(cat.prefix) + n);
        if (c >= 0) cols.push_back(c);
    }
    return cols;
}

// The first non-null value of the columns in `cols`; null when all are.
const std::string* first_value(const cif::Loop& loop, size_t row, const std::vector<int>& cols) {
    // The choice is made anew for each row: with Auth_seq_ID_1 '.' and Seq_ID_1 '12' this row
    // gives 12, while the next may use the author's number. The pointer leads to the loop's raw
    // value, quotes included, so callers pass it through as_string.
    for (int c : cols) {
        const std::string& v = loop.val(row, static_cast<size_t>(c));
        if (!cif::is_null(v)) return &v;
    }
    return nullptr;
}

bool star_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The line of every value of the loop that starts on line `loop_line`
// (empty when the text does not read as expected: messages then name the
// loop's line).
std::vector<int> value_lines(std::string_view text, const std::vector<size_t>& line_starts,
                             int loop_line, size_t ntags, size_t nvalues) {
    if (loop_line < 1 || static_cast<size_t>(loop_line) > line_starts.size()) return {};
    size_t i = line_starts[static_cast<size_t>(loop_line) - 1];
    int line = loop_line;
    std::vector<int> lines;
    size_t tokens = 0;
    bool line_start = true;
    while (i < text.size() && lines.size() < nvalues) {
        const char c = text[i];
        if (c == '\n') {
            ++line;
            ++i;
            line_start = true;
            continue;
        }
        if (star_space(c)) {
            ++i;
            line_start = false;
            continue;
        }
        // Taken before the token is read, since a text field moves line forward: a value is placed
        // where it opens, not where it ends.
        const int start_line = line;
        // A '#' starts a comment only at the start of a token; in a#b the word branch takes it
        // along. The newline is left for the next turn, which counts it.
        if (c == '#') {
            while (i < text.size() && text[i] != '\n') ++i;
            continue;
        }
        if (c == ';' && line_start) {
            // Text field: up to a line that starts with ';'.
            ++i;
            while (i < text.size()) {
                if (text[i] == '\n') {
                    ++line;
                    if (i + 1 < text.size() && text[i + 1] == ';') {
                        i += 2;
                        break;
                    }
                }
                ++i;
            }
        } else if (c == '\'' || c == '"') {
            ++i;
            // A quote closes only when blank space or the end of the text follows, so 'H5'' is one
            // token with the value H5'.
            while (i < text.size() && text[i] != '\n' &&
                   !(text[i] == c && (i + 1 == text.size() || star_space(text[i + 1]))))
                ++i;
            if (i < text.size() && text[i] == c) ++i;
        } else {
            while (i < text.size() && !star_space(text[i])) ++i;
        }
        line_start = false;
        // With 2 tags, loop_ is token 0 and the tags are tokens 1 and 2, so token 3 is the first
        // one recorded.
        if (tokens++ > ntags) lines.push_back(start_line);  // after loop_ and the tags
    }
    // A partial list would give rows the wrong lines, so a shortfall discards it and the caller
    // falls back to the loop's line.
    if (lines.size() != nvalues) lines.clear();
    return lines;
}

// content and file are references, so both must outlive the Reader, and the brace initializer in
// read_nmrstar_rdc relies on this order of the fields. The results, the count of null rows and the
// NEF list positions are shared by all loops, so they run on across blocks and frames.
struct Reader {
    const std::string& content;
    const std::string& file;
    std::vector<size_t> line_starts;  // offset of each line, for the rows' lines
    std::vector<ListedCoupling> out;
    int null_rows = 0, first_null_line = 0;
    std::vector<std::string> nef_lists;  // save frames of NEF RDC loops, in file order

    void read_loop(const cif::Item& item, const std::string& frame) {
        const cif::Loop& loop = item.loop;
        if (loop.tags.empty()) return;
        const Category* cat = nullptr;
        // The first tag alone decides the category, without regard to case; istarts_with expects a
        // lower-case prefix, hence to_lower. Loops of other categories are passed over in silence.
        for (const Category& c : categories)
            if (gemmi::istarts_with(loop.tags[0], gemmi::to_lower(c.prefix))) cat = &c;
        if (!cat) return;
        const std::string pre = cat->prefix;
        const std::vector<int> value = columns(loop, *cat, cat->value),
                               error = columns(loop, *cat, cat->error),
                               res_1 = columns(loop, *cat, cat->residue_1),
                               res_2 = columns(loop, *cat, cat->residue_2),
                               atom_1 = columns(loop, *cat, cat->atom_1),
                               atom_2 = columns(loop, *cat, cat->atom_2),
                               chain_1 = columns(loop, *cat, cat->chain_1),
                               chain_2 = columns(loop, *cat, cat->chain_2),
                               list_id = columns(loop, *cat, cat->list_id);
        const auto need = [&](const std::vector<int>& cols, const std::vector<const char*>& names) {
            if (!cols.empty()) return;
            std::string list;
            for (const char* n : names) list += (list.empty() ? "" : " or ") + pre + n;
            listed_error(file, item.line_number,
                         "expected a column " + list + " in the loop that starts here");
        };
        // Only these five are required. Error, chain and list identifier may be absent; the rows
        // then keep a NaN error and gain no segment name or list alias.
        need(value, cat->value);
        need(res_1, cat->residue_1);
        need(res_2, cat->residue_2);
        need(atom_1, cat->atom_1);
        need(atom_2, cat->atom_2);

        // A NEF list also answers to its name without the frame prefix and to
        // its position among the file's lists.
        std::vector<std::string> nef_names;
        if (pre == "_nef_rdc_restraint.") {
            auto at = std::find(nef_lists.begin(), nef_lists.end(), frame);
            // A frame is entered once, so a second loop in it gets the same position. If the
            // second such frame in the file is nef_rdc_restraint_list_peg, its aliases are peg and
            // 2; a name without the prefix leaves the first alias empty.
            if (at == nef_lists.end()) at = nef_lists.insert(at, frame);
            const std::string prefix = "nef_rdc_restraint_list_";
            nef_names = {
                frame.compare(0, prefix.size(), prefix) == 0 && frame.size() > prefix.size()
                    ? frame.substr(prefix.size())
                    : std::string(),
                std::to_string(at - nef_lists.begin() + 1)};
        }

        const size_t rows = loop.length();
        const std::vector<int> lines =
            value_lines(content, line_starts, item.line_number, loop.width(), loop.values.size());
        size_t kept = 0;
        for (size_t r = 0; r < rows; ++r) {
            // Values lie row after row, so with 10 columns row 3, counted from 0, starts at value
            // 30.
            const int line = lines.empty() ? item.line_number : lines[r * loop.width()];
            const std::string* v = first_value(loop, r, value);
            // A row without a value is left out before its atoms are examined, so nulls there
            // cause no error. The counter runs over all loops, which makes first_null_line the
            // first such row in the file.
            if (!v) {
                if (null_rows++ == 0) first_null_line = line;
                continue;
            }
            ListedCoupling c;
            c.line = line;
            c.set = frame;
            c.set_aliases = nef_names;
            if (const std::string* id = first_value(loop, r, list_id))
                c.set_aliases.push_back(cif::as_string(*id));
            if (!parse_double_token(cif::as_string(*v), c.value))
                listed_error(file, line,
                             "expected a coupling value (a number), found '" +
                                 shown_token(cif::as_string(*v)) + "'");
            c.error = std::numeric_limits<double>::quiet_NaN();
            if (const std::string* e = first_value(loop, r, error))
                if (!parse_double_token(cif::as_string(*e), c.error))
                    listed_error(file, line,
                                 "expected the error of the coupling (a number), found '" +
                                     shown_token(cif::as_string(*e)) + "'");
            const auto atom = [&](const std::vector<int>& rc, const std::vector<int>& ac,
                                  const std::vector<int>& cc, int& res, std::string& name,
                                  std::string& segid) {
                const std::string* rv = first_value(loop, r, rc);
                if (!rv || !parse_int_token(cif::as_string(*rv), res))
                    listed_error(file, line,
                                 "expected the residue number of a coupled atom, found '" +
                                     shown_token(rv ? cif::as_string(*rv) : ".") + "'");
                const std::string* av = first_value(loop, r, ac);
                if (!av) listed_error(file, line, "expected the name of a coupled atom, found '.'");
                name = cif::as_string(*av);
                if (const std::string* sv = first_value(loop, r, cc)) segid = cif::as_string(*sv);
            };
            atom(res_1, atom_1, chain_1, c.res_i, c.name_i, c.segid_i);
            atom(res_2, atom_2, chain_2, c.res_j, c.name_j, c.segid_j);
            out.push_back(std::move(c));
            ++kept;
        }
        // A recognised loop in which no row has a value is an error even if another loop has data.
        // The substr drops the prefix's final dot for the message.
        if (kept == 0)
            listed_error(file, item.line_number,
                         "expected coupling values in the " + pre.substr(0, pre.size() - 1) +
                             " loop that starts here; it has none");
    }

    // Recurses into save frames and hands down their name, which becomes the set of their
    // couplings. Loops directly in a block get the empty name passed by the caller.
    void read_items(const std::vector<cif::Item>& items, const std::string& frame) {
        for (const cif::Item& item : items) {
            if (item.type == cif::ItemType::Loop)
                read_loop(item, frame);
            else if (item.type == cif::ItemType::Frame)
                read_items(item.frame.items, item.frame.name);
        }
    }
};

// "LINE:COLUMN: " at the start of the parser's message ("%d:%d: %n"); used
// is the length of that part.
bool line_and_column(std::string_view text, int& line, int& column, int& used) {
    TextScanner s(text);
    if (s.scan_int(line) != ScanResult::ok || s.at_end() || text[s.pos()] != ':') return false;
    s.seek(s.pos() + 1);
    if (s.scan_int(column) != ScanResult::ok || s.at_end() || text[s.pos()] != ':') return false;
    s.seek(s.pos() + 1);
    s.skip_space();
    used = static_cast<int>(s.pos());
    return true;
}

}  // namespace

std::vector<ListedCoupling> read_nmrstar_rdc(const std::string& content, const std::string& file,
                                             Diagnostics& diagnostics) {
    cif::Document doc;
    try {
        doc = cif::read_memory(content.data(), content.size(), file.c_str());
    } catch (const std::exception& e) {
        // The parser's message reads "FILE:LINE:COLUMN: what".
        const std::string what = printable(e.what());
        int line = 0, column = 0, used = 0;
        // The offsets use the size of the raw file name, so this branch applies only when
        // printable keeps that length; otherwise the comparison fails and the general message
        // below is used.
        if (what.compare(0, file.size() + 1, printable(file) + ":") == 0 &&
            line_and_column(std::string_view(what.c_str() + file.size() + 1), line, column, used))
            listed_error(file, line,
                         "expected NMR-STAR syntax; the STAR parser stops at column " +
                             std::to_string(column) + ": " +
                             what.substr(file.size() + 1 + static_cast<size_t>(used)));
        fatal_exit("Error: " + printable(file) +
                       ": expected NMR-STAR syntax; the STAR parser says: " + what + "\n",
                   Stream::err);
    }
    Reader reader{content, file, {0}, {}, 0, 0, {}};
    // The initializer has already entered offset 0 for the first line; each newline adds the
    // offset after it, so line n begins at line_starts[n - 1].
    for (size_t i = 0; i < content.size(); ++i)
        if (content[i] == '\n') reader.line_starts.push_back(i + 1);
    for (const cif::Block& block : doc.blocks) reader.read_items(block.items, "");
    // A recognised loop without values has already been reported by read_loop, so this covers a
    // file in which no loop of a known category was found.
    if (reader.out.empty())
        listed_error(file, 1,
                     "expected an RDC loop (_RDC, _RDC_constraint or _nef_rdc_restraint) with "
                     "coupling values; the file has none");
    if (reader.null_rows > 0)
        diagnostics.warning("warning: " + file + ": " + std::to_string(reader.null_rows) +
                                " rows without a coupling value left out (the first on line " +
                                std::to_string(reader.first_null_line) + ")\n",
                            DiagnosticCode::coupling_value_missing,
                            DiagnosticSubject::at(file, reader.first_null_line));
    return reader.out;
}

}  // namespace kavo

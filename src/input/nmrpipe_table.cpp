/*
 * Turns the text of an NMRPipe coupling table into ListedCoupling records, one for each data row
 * and in file order. A single pass splits each line into words; a VARS line sets the column layout
 * through columns_of, and the rows after it are read by that layout, so it must come first.
 * Content that does not fit goes to listed_error with its line number, and the code after such a
 * call relies on it not returning.
 */
#include "input/nmrpipe_table.h"

#include <cmath>
#include <limits>

#include "input/listed_support.h"

namespace kavo {

namespace {

// A carriage return counts as blank, so a file with CRLF line ends leaves none on the last word.
// The newline is absent because the caller has already split the lines.
bool is_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; }

std::vector<std::string_view> words_of(std::string_view line) {
    std::vector<std::string_view> words;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && is_space(line[i])) ++i;
        const size_t start = i;
        while (i < line.size() && !is_space(line[i])) ++i;
        if (i > start) words.push_back(line.substr(start, i - start));
    }
    return words;
}

// Column of each variable the reader uses; -1 when absent.
struct Columns {
    int resid_i = -1, atom_i = -1, resid_j = -1, atom_j = -1, d = -1, dd = -1;
    int segname_i = -1, segname_j = -1;
    size_t count = 0;
};

Columns columns_of(const std::vector<std::string_view>& vars, const std::string& file, int line) {
    Columns c;
    // vars[0] is the word VARS itself, so columns count from the word after it: VARS RESID_I
    // ATOMNAME_I RESID_J ATOMNAME_J D DD gives a count of 6, d = 4 and dd = 5. Variables not known
    // here still count, since their values take up places in the rows.
    c.count = vars.size() - 1;
    for (size_t k = 1; k < vars.size(); ++k) {
        const int col = static_cast<int>(k) - 1;
        const std::string_view v = vars[k];
        if (v == "RESID_I")
            c.resid_i = col;
        else if (v == "ATOMNAME_I")
            c.atom_i = col;
        else if (v == "RESID_J")
            c.resid_j = col;
        else if (v == "ATOMNAME_J")
            c.atom_j = col;
        else if (v == "D")
            c.d = col;
        else if (v == "DD")
            c.dd = col;
        else if (v == "SEGNAME_I")
            c.segname_i = col;
        else if (v == "SEGNAME_J")
            c.segname_j = col;
    }
    std::string missing;
    const std::pair<int, const char*> needed[] = {{c.resid_i, "RESID_I"},
                                                  {c.atom_i, "ATOMNAME_I"},
                                                  {c.resid_j, "RESID_J"},
                                                  {c.atom_j, "ATOMNAME_J"},
                                                  {c.d, "D"}};
    // Gathers the missing names first, so that one message lists them together. DD and the SEGNAME
    // columns are optional and not checked.
    for (const auto& [col, name] : needed)
        if (col < 0) missing += std::string(missing.empty() ? "" : ", ") + name;
    if (!missing.empty())
        listed_error(file, line,
                     "expected RESID_I, ATOMNAME_I, RESID_J, ATOMNAME_J and D on the VARS line; "
                     "it lacks " +
                         missing);
    return c;
}

}  // namespace

bool is_nmrpipe_keyword(std::string_view word) {
    return word == "REMARK" || word == "DATA" || word == "VARS" || word == "FORMAT";
}

std::vector<ListedCoupling> read_nmrpipe_table(std::string_view content, const std::string& file) {
    std::vector<ListedCoupling> out;
    Columns cols;
    bool have_vars = false;
    int line_no = 0;
    size_t pos = 0;
    while (pos < content.size()) {
        size_t end = content.find('\n', pos);
        if (end == std::string_view::npos) end = content.size();
        const std::string_view line = content.substr(pos, end - pos);
        pos = end + 1;
        ++line_no;

        const std::vector<std::string_view> words = words_of(line);
        if (words.empty() || words[0].front() == '#') continue;
        if (words[0] == "VARS") {
            // A further VARS line replaces the layout for the rows that follow it.
            cols = columns_of(words, file, line_no);
            have_vars = true;
            continue;
        }
        if (is_nmrpipe_keyword(words[0])) continue;
        if (!have_vars)
            listed_error(file, line_no,
                         "expected a VARS line naming the columns before the first row, found '" +
                             shown_token(words[0]) + "'");
        // The unchecked indexing in field depends on this test: the column numbers stored in cols
        // are below cols.count, so a row of exactly that many words holds them all.
        if (words.size() != cols.count)
            listed_error(file, line_no,
                         "expected " + std::to_string(cols.count) +
                             " fields in the order of the VARS line, found " +
                             std::to_string(words.size()));

        ListedCoupling c;
        c.line = line_no;
        const auto field = [&](int col) { return words[static_cast<size_t>(col)]; };
        const auto need_int = [&](int col, const char* var, int& v) {
            if (!parse_int_token(field(col), v))
                listed_error(file, line_no,
                             std::string("expected a residue number in column ") + var +
                                 ", found '" + shown_token(field(col)) + "'");
        };
        const auto need_double = [&](int col, const char* var, double& v) {
            if (!parse_double_token(field(col), v))
                listed_error(file, line_no,
                             std::string("expected a number in column ") + var + ", found '" +
                                 shown_token(field(col)) + "'");
        };
        need_int(cols.resid_i, "RESID_I", c.res_i);
        need_int(cols.resid_j, "RESID_J", c.res_j);
        c.name_i = std::string(field(cols.atom_i));
        c.name_j = std::string(field(cols.atom_j));
        need_double(cols.d, "D", c.value);
        // NaN stands for no stated error and remains when the table has no DD column; a zero would
        // read as an exact value.
        c.error = std::numeric_limits<double>::quiet_NaN();
        if (cols.dd >= 0) need_double(cols.dd, "DD", c.error);
        if (cols.segname_i >= 0) c.segid_i = std::string(field(cols.segname_i));
        if (cols.segname_j >= 0) c.segid_j = std::string(field(cols.segname_j));
        out.push_back(std::move(c));
    }
    // A table with a VARS line but no rows passes this test and returns an empty list.
    if (!have_vars)
        listed_error(file, line_no, "expected a VARS line naming the columns; the file ends first");
    return out;
}

}  // namespace kavo

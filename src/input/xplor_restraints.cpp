/*
 * Extracts dipolar couplings from an X-PLOR script by splitting it into tokens and searching these
 * for assign statements. Other words of the script are skipped, and so are assign statements whose
 * first selection does not name OO. For a coupling, the six selections, the value and up to two
 * further numbers are read in that order, and selected_atom reduces the last two selections to
 * atoms. Tokens are views into the content passed in, while the returned couplings hold their own
 * strings. Malformed statements are reported through listed_error with the line they stand on.
 */
#include "input/xplor_restraints.h"

#include <cctype>
#include <cmath>
#include <limits>

#include "core/numbers.h"
#include "input/listed_support.h"

namespace kavo {

namespace {

enum class Kind { word, open, close };

struct Token {
    Kind kind;
    // Points into the text given to tokenize, which must outlive the token.
    std::string_view text;
    int line;
};

std::string lower(std::string_view s) {
    std::string out(s);
    // The cast to unsigned char is needed because std::tolower is undefined for negative values,
    // which bytes above 127 can be.
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::string upper(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

// X-PLOR takes a keyword abbreviated to its first four letters or more.
bool is_abbrev(std::string_view word, std::string_view keyword) {
    // `keyword` must be given in lower case, as only `word` is converted. For "assign", "ASSI"
    // matches, while "ass" is too short and "assigned" too long.
    if (word.size() < 4 || word.size() > keyword.size()) return false;
    return lower(word) == keyword.substr(0, word.size());
}

bool is_space(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

// Words, parentheses and line numbers; "!" comments and "{ }" blocks out.
std::vector<Token> tokenize(std::string_view text, const std::string& file) {
    std::vector<Token> tokens;
    int line = 1;
    size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c == '\n') {
            ++line;
            ++i;
        } else if (is_space(c)) {
            ++i;
        } else if (c == '!') {
            while (i < text.size() && text[i] != '\n') ++i;
        } else if (c == '{') {
            const int open_line = line;
            int depth = 0;
            // Braces nest, so "{ a { b } c }" is one comment and ends where depth returns to 0.
            // The loop stops on that brace; reaching the end of the text means it was never
            // closed. Newlines are counted here too, or later line numbers would be too low.
            for (; i < text.size(); ++i) {
                if (text[i] == '\n')
                    ++line;
                else if (text[i] == '{')
                    ++depth;
                else if (text[i] == '}' && --depth == 0)
                    break;
            }
            if (i == text.size())
                listed_error(file, open_line,
                             "expected '}' to close the comment that '{' opens here; the file "
                             "ends first");
            ++i;
        } else if (c == '(' || c == ')') {
            tokens.push_back({c == '(' ? Kind::open : Kind::close, text.substr(i, 1), line});
            ++i;
        } else {
            const size_t start = i;
            // The first character is none of the stopping ones, so at least one is consumed and
            // the outer loop always advances. A comment directly after a word ends it: "5.2!note"
            // gives "5.2".
            while (i < text.size() && !is_space(text[i]) && text[i] != '(' && text[i] != ')' &&
                   text[i] != '!' && text[i] != '{')
                ++i;
            tokens.push_back({Kind::word, text.substr(start, i - start), line});
        }
    }
    return tokens;
}

// One parenthesised selection, nested parentheses flattened.
struct Selection {
    std::vector<Token> words;
    // Line of the opening parenthesis, used in error messages.
    int line = 0;
};

struct Atom {
    std::string segid, name;
    int residue = 0;
};

std::string_view unquote(std::string_view s) {
    // Only a matching pair is removed, so the atom name H5' keeps its prime; the size test keeps a
    // lone quote from matching itself.
    if (s.size() >= 2 && (s.front() == '"' || s.front() == '\'') && s.back() == s.front())
        return s.substr(1, s.size() - 2);
    return s;
}

bool names_oo(const Selection& s) {
    // Written as k + 1 < size because size - 1 would wrap around for an empty selection.
    for (size_t k = 0; k + 1 < s.words.size(); ++k)
        if (lower(s.words[k].text) == "name" && lower(s.words[k + 1].text) == "oo") return true;
    return false;
}

// The selection's words inside parentheses.
std::string selection_text(const Selection& s) {
    std::string out(1, '(');
    for (const Token& t : s.words) {
        if (out.size() > 1) out.push_back(' ');
        out.append(t.text);
    }
    out.push_back(')');
    return out;
}

// The one atom a selection names; a selection of another shape (or, not,
// wildcards) keeps its text as the name, so that it maps to no type.
Atom selected_atom(const Selection& s, const std::string& file) {
    // "resid 5 and name hn" gives residue 5 and name "HN". In "resid 5 and (name HB1 or name HB2)"
    // the word "or" clears `simple`, and the name becomes "(resid 5 and name HB1 or name HB2)",
    // without the inner parentheses.
    Atom atom;
    bool have_residue = false, have_name = false, simple = true;
    for (size_t k = 0; k < s.words.size(); ++k) {
        const Token& t = s.words[k];
        const bool has_next = k + 1 < s.words.size();
        if (is_abbrev(t.text, "resid") && has_next) {
            const Token& v = s.words[++k];
            if (!parse_int_token(v.text, atom.residue))
                listed_error(file, v.line,
                             "expected a residue number after '" + std::string(t.text) +
                                 "', found '" + shown_token(v.text) + "'");
            // A second resid or name means more than one atom may be meant, so the selection no
            // longer counts as simple.
            if (have_residue) simple = false;
            have_residue = true;
        } else if (lower(t.text) == "name" && has_next) {
            if (have_name) simple = false;
            atom.name = upper(unquote(s.words[++k].text));
            have_name = true;
        } else if (is_abbrev(t.text, "segidentifier") && has_next) {
            atom.segid = std::string(unquote(s.words[++k].text));
        } else if (is_abbrev(t.text, "resname") && has_next) {
            // The residue name is stepped over without being kept; otherwise its value would be
            // taken for an unknown word and clear `simple`.
            ++k;
        } else if (lower(t.text) != "and") {
            simple = false;
        }
    }
    // Only a simple selection must have both parts. One of another shape is let through, so it
    // does not stop the reading of the file.
    if (simple && (!have_residue || !have_name))
        listed_error(file, s.line,
                     "expected 'resid' and 'name' in the selection of a coupled atom, found '" +
                         shown_token(selection_text(s)) + "'");
    if (!simple) atom.name = selection_text(s);
    return atom;
}

}  // namespace

bool is_xplor_assign(std::string_view word) { return is_abbrev(word, "assign"); }

std::vector<ListedCoupling> read_xplor_restraints(std::string_view content,
                                                  const std::string& file) {
    const std::vector<Token> tokens = tokenize(content, file);
    std::vector<ListedCoupling> out;
    size_t i = 0;
    while (i < tokens.size()) {
        const Token& head = tokens[i++];
        // Leftover words, such as the numbers of a skipped assign statement, are passed over here
        // one at a time.
        if (head.kind != Kind::word || !is_xplor_assign(head.text)) continue;

        std::vector<Selection> selections;
        while (i < tokens.size() && tokens[i].kind == Kind::open) {
            Selection s;
            s.line = tokens[i].line;
            // Counts nesting from the opening parenthesis at tokens[i], so the selection ends at
            // its own ')' and not at an inner one.
            int depth = 0;
            for (; i < tokens.size(); ++i) {
                const Token& t = tokens[i];
                if (t.kind == Kind::open) {
                    ++depth;
                } else if (t.kind == Kind::close) {
                    if (--depth == 0) break;
                } else {
                    // An assign word inside parentheses means that a ')' is missing. Stopping here
                    // lets the message name both statements instead of swallowing the rest of the
                    // file.
                    if (is_xplor_assign(t.text)) break;
                    s.words.push_back(t);
                }
            }
            // This check comes before the OO test, so unbalanced parentheses are an error in any
            // assign statement, not only in couplings.
            if (i == tokens.size() || tokens[i].kind != Kind::close)
                listed_error(file, s.line,
                             "unbalanced parentheses: expected ')' to close the '(' of this line "
                             "(assign statement of line " +
                                 std::to_string(head.line) + ")" +
                                 (i == tokens.size() ? "; the file ends first"
                                                     : " before the assign statement of line " +
                                                           std::to_string(tokens[i].line)));
            ++i;
            selections.push_back(std::move(s));
        }
        // Only the statements whose first selection names OO are couplings.
        if (selections.empty() || !names_oo(selections[0])) continue;
        if (selections.size() != 6)
            listed_error(file, head.line,
                         "expected six selections (OO, Z, X, Y and the two coupled atoms) in "
                         "this assign statement, found " +
                             std::to_string(selections.size()));

        ListedCoupling c;
        c.line = head.line;
        // The value must follow directly as a word that reads as a number. tokens.back() in the
        // message is valid because `head` is itself a token.
        if (i >= tokens.size() || tokens[i].kind != Kind::word ||
            !parse_double_token(tokens[i].text, c.value))
            listed_error(file, i < tokens.size() ? tokens[i].line : tokens.back().line,
                         "expected the coupling value after the six selections of the assign "
                         "statement of line " +
                             std::to_string(head.line) + ", found " +
                             (i < tokens.size() ? "'" + shown_token(tokens[i].text) + "'"
                                                : std::string("the end of the file")));
        ++i;
        // NaN stands for "no error given" and stays if no number follows the value.
        c.error = std::numeric_limits<double>::quiet_NaN();
        double e = 0.0;
        if (i < tokens.size() && tokens[i].kind == Kind::word &&
            !parse_double_token(tokens[i].text, e)) {
            // nan or inf would pass as "no error given".
            const auto any = parse_double_field(tokens[i].text);
            if (any && !std::isfinite(*any))
                listed_error(file, tokens[i].line,
                             "the error '" + shown_token(tokens[i].text) +
                                 "' of the coupling is not a finite number");
        }
        // Takes up to two numbers after the value: "5.2 0.3 0.4" gives value 5.2 and error 0.3,
        // and 0.4 is consumed but not kept. A word that is no number ends the loop and is left for
        // the outer one, since it may be the next assign.
        for (int k = 0; k < 2 && i < tokens.size() && tokens[i].kind == Kind::word &&
                        parse_double_token(tokens[i].text, e);
             ++k, ++i)
            if (k == 0) c.error = e;

        // The word after resid in the OO selection tells which set the coupling belongs to:
        // "(resid 500 and name OO)" gives "500". If resid occurs more than once, the last one
        // counts.
        for (size_t k = 0; k + 1 < selections[0].words.size(); ++k)
            if (is_abbrev(selections[0].words[k].text, "resid"))
                c.set = std::string(selections[0].words[k + 1].text);
        // Selections 1 to 3, the axes, are only counted; the coupled atoms are the fifth and
        // sixth.
        const Atom a = selected_atom(selections[4], file);
        const Atom b = selected_atom(selections[5], file);
        c.segid_i = a.segid;
        c.segid_j = b.segid;
        c.res_i = a.residue;
        c.res_j = b.residue;
        c.name_i = a.name;
        c.name_j = b.name;
        out.push_back(std::move(c));
    }
    if (out.empty())
        listed_error(file, tokens.empty() ? 1 : tokens.back().line,
                     "expected assign statements of dipolar couplings (first selection naming "
                     "OO); the file ends without one");
    return out;
}

}  // namespace kavo

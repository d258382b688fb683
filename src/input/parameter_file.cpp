/*
 * Reads KEY and number pairs from text into a Settings object, one line at a time.
 * read_parameter_file gathers characters into lines; a line is parsed, possibly refused, applied
 * to the settings, and then passed to the notes. That order matters, because the notes print the
 * value the settings now hold and advance the line counter, so next_line() names the current line
 * until then. Malformed lines and unknown keys give messages and reading goes on, while
 * out-of-range values and overlong lines end the run.
 */
#include "input/parameter_file.h"

#include <cctype>
#include <cmath>
#include <cstdio>

#include "core/error.h"
#include "core/file.h"
#include "core/numbers.h"
#include "core/text_fields.h"
#include "input/listed_support.h"
#include "input/parameter_notes.h"

namespace kavo {
namespace {

// The key buffer of the file format holds 49 characters.
constexpr size_t max_key_length = 49;

bool is_space(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// A word of 50 or more characters counts as an unknown key without a lookup.
const SettingKey* key_of(const std::string& word) {
    return word.size() <= max_key_length ? find_setting_key(word) : nullptr;
}

// Text after the number of a newer key ends the run: "150 mM" must not be
// read as 150 mol/L.
[[noreturn]] void refuse_trailing_text(const std::string& file, int line_no, const SettingKey& key,
                                       const ParameterLine& line) {
    // Quotes value_text() rather than trailing(), so the user sees the number together with what
    // follows it, as in '150 mM'.
    std::string what = key.name + " takes one number";
    if (!key.unit.empty()) what += " (" + key.unit + ")";
    what += " and nothing after it; the line gives " + quoted(line.value_text());
    listed_error(file.empty() ? "the parameter file" : file, line_no, what);
}

}  // namespace

bool ParameterLine::trailing_text() const { return !trailing().empty(); }

std::string ParameterLine::trailing() const { return std::string(trimmed(rest)); }

std::string ParameterLine::value_text() const { return std::string(trimmed(after_word)); }

// "KEY: 0.5 M" gives the word "KEY:", the value 0.5 and the rest " M". "KEY:0.5" is a single word
// without a number, since only white space or NUL ends the word.
ParameterLine parse_parameter_line(const std::string& line) {
    ParameterLine p;
    size_t i = 0;
    while (i < line.size() && is_space(line[i])) ++i;
    const size_t start = i;
    while (i < line.size() && !is_space(line[i]) && line[i] != '\0') ++i;
    if (i == start) return p;
    p.has_word = true;
    p.word = line.substr(start, i - start);
    // The rest as the C string it would be: up to its first NUL.
    const std::string tail = line.substr(i);
    // A view into `tail`, so the fields below copy from it before `tail` goes out of scope.
    const std::string_view c_tail(tail.c_str());
    TextScanner scanner(c_tail);
    p.has_number = scanner.scan_double(p.value) == TextScanner::Result::ok;
    p.after_word = std::string(c_tail);
    p.rest = std::string(c_tail.substr(p.has_number ? scanner.pos() : 0));
    return p;
}

void apply_parameter_line(const std::string& line, Settings& settings, Diagnostics& diagnostics,
                          DiagnosticSubject where) {
    const ParameterLine p = parse_parameter_line(line);
    where.key = p.word;
    // The shape is checked before the key, so an unknown word without a number is reported as a
    // format error.
    if (!p.has_word || !p.has_number) {
        diagnostics.message(Stream::err, "Error: Input data in auto file have wrong format\n",
                            DiagnosticCode::parameter_line_format, where);
        // The line prints as the C string it would be: up to its first NUL.
        diagnostics.message(Stream::err, "Line:" + line.substr(0, line.find('\0')),
                            DiagnosticCode::parameter_line_format, where);
        return;
    }
    const SettingKey* key = key_of(p.word);
    if (!key) {
        diagnostics.message(Stream::err, "Error: Wrong input parameter in auto file",
                            DiagnosticCode::parameter_unknown_key, where);
        return;
    }
    // Truncation toward zero must land inside int; never convert beyond it.
    const bool fits = std::isfinite(p.value) &&
                      (!key->whole_number() || (p.value > -2147483649.0 && p.value < 2147483648.0));
    // For a whole-number key 2147483647.9 passes, as it truncates to 2147483647, but 2147483648
    // does not. NaN and infinity are refused for both kinds of key.
    if (!fits) nerror("Value out of range for key " + p.word + " ...");
    key->set(settings, p.value);
}

void read_parameter_file(std::FILE* file, Settings& settings, Diagnostics& diagnostics,
                         const std::string& file_name) {
    // Notes need the file's name; in-process callers without one get none.
    Diagnostics no_notes;
    // Without a file name the notes go to a discarded sink, yet still count lines for the error
    // messages.
    ParameterFileNotes notes(file_name, file_name.empty() ? no_notes : diagnostics);
    const auto apply = [&](const std::string& text) {
        const ParameterLine p = parse_parameter_line(text);
        const SettingKey* key = p.has_number ? key_of(p.word) : nullptr;
        // Refused before the settings change. Keys marked `original` pass and get a note about the
        // ignored text instead.
        if (key && !key->original && p.trailing_text())
            refuse_trailing_text(file_name, notes.next_line(), *key, p);
        apply_parameter_line(text, settings, diagnostics,
                             DiagnosticSubject::at(file_name, notes.next_line()));
        notes.line(p, settings);
    };
    std::string line;
    int c;
    while ((c = std::fgetc(file)) != EOF) {
        line.push_back(static_cast<char>(c));
        // Tested before the length, so a line of exactly max_parameter_line characters plus its
        // line end is still accepted.
        if (c == '\n') {
            apply(line);
            line.clear();
        } else if (line.size() > max_parameter_line) {
            listed_error(file_name.empty() ? "the parameter file" : file_name, notes.next_line(),
                         format("the line is longer than %zu characters; a line of a parameter "
                                "file holds a key and a number",
                                max_parameter_line));
        }
    }
    // fgetc returns EOF for a read error too, so this comes before the leftover text is taken for
    // a last line.
    if (std::ferror(file)) nerror_datei(file_name);
    // A last line without a line end; a file that ends in one leaves nothing here and adds no
    // extra line.
    if (!line.empty()) apply(line);
    notes.finish(settings);
}

std::string parameter_keys_help() {
    std::string text = "Parameter-file keys (-A file, one \"KEY: value\" per line):\n ";
    size_t column = 1;
    for (const SettingKey& key : setting_keys()) {
        // Wraps at 78 columns: at column 70 a 7-character name still fits, an 8-character one
        // starts a new line.
        if (column + 1 + key.name.size() > 78) {
            text += "\n ";
            column = 1;
        }
        text += ' ';
        text += key.name;
        column += 1 + key.name.size();
    }
    text += '\n';
    return text;
}

}  // namespace kavo

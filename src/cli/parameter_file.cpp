/*
 * Fills Settings from key and value lines or, when no file is open, from two prompts. One table
 * pairs each key text with a pointer to an int or double member, and parsing, key listing and help
 * text all walk that table, so they cannot drift apart. A line is split, looked up, range checked
 * and stored, and then the notes object sees it with the settings already changed. Whichever
 * source was used, fix_settings runs last, over the complete values. A malformed line or unknown
 * key is reported and skipped, while a number that does not fit its member goes to nerror.
 */
#include "cli/parameter_file.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <variant>

#include "cli/parameter_notes.h"
#include "core/error.h"
#include "core/file.h"
#include "core/numbers.h"
#include "run/settings_rules.h"

namespace kavo {
namespace {

// The alternative held by the variant decides how a value is stored: int members get it truncated,
// double members get it as read. A new row in keys is enough to have the key parsed, listed and
// shown in the help.
struct Key {
    const char* name;
    std::variant<int Settings::*, double Settings::*> field;
};

// Looked up in this order; the first equal key wins.
const Key keys[] = {
    {"ANISOTROPIC_MEDIUM:", &Settings::liquid_type},
    {"BICELLE_PHAGE:", &Settings::bic_phage},
    {"MOLAR_RATIO:", &Settings::molar_ratio},
    {"GRID_TYPE:", &Settings::grid_type},
    {"GRID_SPACING:", &Settings::grid_spacing},
    {"DIGIT_BETA:", &Settings::dig_theta},
    {"DIGIT_ALPHA:", &Settings::dig_phi},
    {"DIGIT_GAMMA:", &Settings::dig_psi},
    {"LIPID_CONCENTRATION:", &Settings::concentration},
    {"ATOM_RADIUS:", &Settings::atom_radius},
    {"SELECT_FLAG:", &Settings::select_flag},
    {"PROTON_FLAG:", &Settings::H_flag},
    {"ROTATE_FLAG:", &Settings::rotate_ok},
    {"NHerror:", &Settings::nherror},
    {"PRINT_EIGEN:", &Settings::pr_eigen},
    {"ELECTROSTATIC:", &Settings::electrostatic},
    {"IONIC_STRENGTH:", &Settings::ionic_strength},
    {"PH:", &Settings::ph},
    {"TEMPERATURE:", &Settings::temperature},
    {"MEDIUM_CHARGE:", &Settings::medium_charge},
};

// The key buffer of the file format holds 49 characters.
constexpr size_t max_key_length = 49;

bool is_space(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// "%s %lf" on one line: a white-space delimited word, then a number.
bool scan_key_value(const std::string& line, std::string& key, double& value) {
    size_t i = 0;
    while (i < line.size() && is_space(line[i])) ++i;
    // The word ends at white space or a NUL, so "PH: 7.5" gives the key "PH:", but "PH:7.5" is one
    // word with no number behind it and fails.
    const size_t start = i;
    while (i < line.size() && !is_space(line[i]) && line[i] != '\0') ++i;
    // A blank line has no word, so it is reported as malformed too.
    if (i == start) return false;
    key = line.substr(start, i - start);
    // c_str() ends the text at its first NUL, so digits behind one are not scanned. The string is
    // a named variable because the scanner's view points into it.
    const std::string rest = line.substr(i);
    return TextScanner(std::string_view(rest.c_str())).scan_double(value) ==
           TextScanner::Result::ok;
}

void ask_medium(Settings& s, std::FILE* in, Diagnostics& diagnostics) {
    std::printf("bicelle (1) or phage (2): ");
    std::fflush(stdout);
    int medium = 0;
    const ScanResult got_medium = scan_int(in, medium);
    if (got_medium == ScanResult::ok)
        s.liquid_type = (medium == 1 || medium == 2) ? medium : 0;
    else
        note_prompt_answer(
            got_medium == ScanResult::end, "medium",
            format("%d", s.liquid_type) + (s.liquid_type == 2 ? " (phage)" : " (bicelle)"),
            diagnostics);
    // A number other than 1 or 2 has become 0 by now and ends here. An answer that was no number
    // left liquid_type alone, so the earlier value is what gets tested.
    if (s.liquid_type != 1 && s.liquid_type != 2)
        nerror("Either 1 (bicelle) or 2 (phage) must be selected...");
    std::printf("total lipid/phage concentration [g/ml]: ");
    std::fflush(stdout);
    double c = 0.0;
    const ScanResult got_concentration = scan_double(in, c);
    if (got_concentration == ScanResult::ok)
        s.concentration = c;
    else
        note_prompt_answer(got_concentration == ScanResult::end, "concentration",
                           format("%g g/ml", s.concentration), diagnostics);
}

}  // namespace

void apply_parameter_line(const std::string& line, Settings& settings, Diagnostics& diagnostics) {
    std::string key;
    double value = 0.0;
    if (!scan_key_value(line, key, value)) {
        diagnostics.message(Stream::err, "Error: Input data in auto file have wrong format\n");
        // The line prints as the C string it would be: up to its first NUL.
        diagnostics.message(Stream::err, "Line:" + line.substr(0, line.find('\0')));
        return;
    }
    const Key* found = nullptr;
    if (key.size() <= max_key_length)
        for (const auto& k : keys)
            if (key == k.name) {
                found = &k;
                break;
            }
    if (!found) {
        diagnostics.message(Stream::err, "Error: Wrong input parameter in auto file");
        return;
    }
    const bool is_int = std::holds_alternative<int Settings::*>(found->field);
    // Truncation toward zero must land inside int; never convert beyond it.
    const bool fits =
        std::isfinite(value) && (!is_int || (value > -2147483649.0 && value < 2147483648.0));
    // For an int member 2147483647.9 passes and is stored as 2147483647, while 2147483648 is
    // refused. A double member only has to be finite. The cast below relies on nerror not
    // returning.
    if (!fits) nerror("Value out of range for key " + key + " ...");
    if (is_int)
        settings.*std::get<int Settings::*>(found->field) = static_cast<int>(value);
    else
        settings.*std::get<double Settings::*>(found->field) = value;
}

void read_auto(std::FILE* parameter_file, Settings& settings, std::FILE* in,
               Diagnostics& diagnostics, const std::string& file_name) {
    if (parameter_file) {
        // Notes need the file's name; in-process callers without one get none.
        Diagnostics no_notes;
        // notes keeps a reference to the Diagnostics it gets, so no_notes is declared before it
        // and outlives it. The reader's own messages still go to the caller's object.
        ParameterFileNotes notes(file_name, file_name.empty() ? no_notes : diagnostics);
        std::string line;
        // An int, so that EOF stays distinct from every byte value.
        int c;
        bool pending = false;
        while ((c = std::fgetc(parameter_file)) != EOF) {
            line.push_back(static_cast<char>(c));
            pending = true;
            if (c == '\n') {
                apply_parameter_line(line, settings, diagnostics);
                notes.line(line, settings);
                line.clear();
                pending = false;
            }
        }
        // A last line without a line end is applied as well. After a final '\n' pending is false,
        // so no empty extra line is reported as malformed.
        if (pending) {
            apply_parameter_line(line, settings, diagnostics);
            notes.line(line, settings);
        }
        notes.finish(settings);
    } else {
        ask_medium(settings, in, diagnostics);
    }
    fix_settings(settings);
}

std::vector<ParameterKey> parameter_keys(const Settings& settings) {
    std::vector<ParameterKey> list;
    for (const auto& k : keys) {
        if (std::holds_alternative<int Settings::*>(k.field))
            list.push_back(
                {k.name, true, static_cast<double>(settings.*std::get<int Settings::*>(k.field))});
        else
            list.push_back({k.name, false, settings.*std::get<double Settings::*>(k.field)});
    }
    return list;
}

std::vector<std::string> parameter_key_names() {
    std::vector<std::string> names;
    for (const auto& k : parameter_keys(Settings{})) names.push_back(k.name);
    return names;
}

std::string parameter_keys_help() {
    std::string text = "Parameter-file keys (-A file, one \"KEY: value\" per line):\n ";
    size_t column = 1;
    for (const auto& name : parameter_key_names()) {
        // column is the width used so far, and each name needs one more for its blank. From column
        // 60 a name of 17 characters ends at 78 and stays; one of 18 moves to the next line.
        if (column + 1 + name.size() > 78) {
            text += "\n ";
            column = 1;
        }
        text += ' ';
        text += name;
        column += 1 + name.size();
    }
    text += '\n';
    return text;
}

}  // namespace kavo

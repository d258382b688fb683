// Notes on what the parameter file did with the user's input: lines ignored
// (with the key that was probably meant), values that are not numbers, text
// after a number, keys given twice, settings that have no effect, values
// beyond any sample. The messages of the reader stay as they are; these only
// add "note: " lines.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/diagnostics.h"
#include "core/setting_keys.h"
#include "core/settings.h"
#include "input/parameter_file.h"

namespace kavo {

// The key a word that is no key most likely means.
struct KeyGuess {
    enum Kind { none, case_only, no_blank, near } kind = none;
    std::string key;    // colon included
    std::string value;  // for no_blank: what stands behind the colon
};
KeyGuess guess_key(const std::string& word);

// A value beyond a usual range of its key, for the keys `chosen` picks (a
// charged-medium key only with ELECTROSTATIC: 1), in the table's order. The
// text starts with the key and the value: "KEY: value" as a parameter file
// writes it, or "keyword=value" as a Python keyword.
struct UnusualValue {
    const SettingKey* key;
    std::string text;
};
enum class KeyLabel { parameter_file, keyword };
std::vector<UnusualValue> unusual_values(const Settings& settings,
                                         const std::function<bool(const SettingKey&)>& chosen,
                                         KeyLabel label);

// A word as a note shows it: printable, cut after `limit` characters; quoted.
std::string printable(const std::string& word, size_t limit = 40);
std::string quoted(const std::string& word, size_t limit = 40);

class ParameterFileNotes {
public:
    ParameterFileNotes(std::string file_name, Diagnostics& diagnostics)
        : file_(std::move(file_name)), diagnostics_(diagnostics) {}

    // Each line in order, right after it was applied to `settings`.
    void line(const ParameterLine& line, const Settings& settings);

    // The number of the line that comes next.
    int next_line() const { return line_no_ + 1; }

    // After the last line: keys given twice, settings without effect, values
    // beyond any sample.
    void finish(const Settings& settings);

private:
    struct Given {
        int line;
        double value;
    };
    void note_at(int line, const std::string& text, DiagnosticCode code,
                 const std::string& key = {});
    void no_effect(int line, const std::string& key, const std::string& text);
    void note_value(const SettingKey& key, const ParameterLine& p, const Settings& settings);
    void note_no_number(const SettingKey& key, const ParameterLine& p, const Settings& settings);
    void note_unknown_word(const std::string& word);
    const Given* last(const std::string& key) const;
    void note_medium_keys(const Settings& settings);
    void note_unusual_values(const Settings& settings);

    std::string file_;
    Diagnostics& diagnostics_;
    int line_no_ = 0;
    std::map<std::string, std::vector<Given>> given_;
};

}  // namespace kavo

// The parameter-file keys: one row per keyed setting with its field, type,
// unit, values, help text and the runs that read it. The parameter-file
// reader and its notes, --help, the JSON report, the manual page and the
// Python module all read this table.
#pragma once

#include <limits>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/settings.h"

namespace kavo {

// The runs whose results a key's value changes.
enum class KeyUse {
    every_run,
    bicelle,         // ANISOTROPIC_MEDIUM: 1
    atom_types,      // SELECT_FLAG: 2 and 12
    fit,             // with measured couplings
    text_report,     // the printed report only
    charged_medium,  // ELECTROSTATIC: 1
    no_run,
};

// "every run", "bicelles (ANISOTROPIC_MEDIUM: 1)", ...
std::string key_use_text(KeyUse use);

// The values of a key: a list of whole numbers, or an interval.
struct ValueRange {
    std::vector<int> choices;  // when not empty, only these
    double low = -std::numeric_limits<double>::infinity();
    double high = std::numeric_limits<double>::infinity();
    bool low_excluded = false;  // "greater than low"

    bool contains(double value) const;
    // "1 or 2", "0, 1, 2 or 12", "0 to 14", "at least 0.0001", "greater than 0",
    // "" for any number.
    std::string text() const;
    // "is not 0, 1, 2 or 12", "lies outside 0 to 14", "is not at least 0.0001".
    std::string outside_text() const;
};

// Values outside `range` still run, with a note: they lie beyond any sample.
struct UsualRange {
    ValueRange range;
    int medium = 0;           // 0 both, else the ANISOTROPIC_MEDIUM it applies to
    std::string unit;         // "" for the key's own
    std::string why;          // what lies beyond
    std::string consequence;  // what the run does with such a value
};

struct SettingKey {
    std::string name;  // colon included: "IONIC_STRENGTH:"
    std::variant<int KeyedSettings::*, double KeyedSettings::*> field;
    std::string unit;  // "" when the value has none
    std::string help;  // what the value does, one or two sentences
    KeyUse use = KeyUse::every_run;
    // A key of the original file format: text after its number is ignored
    // with a note. Text after the number of a newer key ends the run.
    bool original = true;
    ValueRange accepted;  // outside it, check_settings ends the run with `refusal`
    std::string refusal;  // "" when no check of the settings refuses the key
    std::vector<UsualRange> usual;
    std::string default_text;  // when the default is not the number in Settings{}

    bool whole_number() const { return std::holds_alternative<int KeyedSettings::*>(field); }
    double value(const KeyedSettings& settings) const;
    // Truncated toward zero for a whole-number key; the caller checks the range.
    void set(KeyedSettings& settings, double value) const;
    std::string bare_name() const;           // without the colon (JSON)
    std::string keyword() const;             // lower case, without the colon (Python)
    std::string default_value_text() const;  // "0.05", or default_text
};

// Every key, in lookup order (the order of --help).
const std::vector<SettingKey>& setting_keys();

// The key of that name (colon included), or nullptr.
const SettingKey* find_setting_key(std::string_view name);

}  // namespace kavo

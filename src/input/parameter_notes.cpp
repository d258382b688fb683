/*
 * Explains to the user how the lines of a parameter file were taken, without changing the
 * settings. line() must run once per line, in file order and after the line was applied, because
 * it counts lines and prints values read back from the settings. It also records the numbers given
 * for known keys in given_. finish() then combines that record with the final settings to report
 * repeated keys, keys without effect and unusual values. Key guessing and the range check are free
 * functions that need no notes object.
 */
#include "input/parameter_notes.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

#include "core/error.h"
#include "core/numbers.h"
#include "core/setting_keys.h"

namespace kavo {
namespace {

bool is_space(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

std::string upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Edit distance, given up beyond `limit` (words are short; lines may not be).
size_t edit_distance(const std::string& a, const std::string& b, size_t limit) {
    const size_t la = a.size(), lb = b.size();
    // The distance is at least the difference in length, so a very long word is dismissed before
    // the table is built. A result above `limit` means only "too far"; it need not be the exact
    // distance.
    if ((la > lb ? la - lb : lb - la) > limit) return limit + 1;
    // One row of the Levenshtein table is enough: after pass i, row[j] is the distance between the
    // first i characters of `a` and the first j of `b`.
    std::vector<size_t> row(lb + 1);
    for (size_t j = 0; j <= lb; ++j) row[j] = j;
    for (size_t i = 1; i <= la; ++i) {
        size_t diagonal = row[0];
        row[0] = i;
        for (size_t j = 1; j <= lb; ++j) {
            // Saves the old row[j] before it is overwritten; the next column needs it as its
            // diagonal.
            const size_t up = row[j];
            // The cheapest of dropping a character of `a`, inserting one of `b`, or pairing the
            // two, which costs 0 if they are equal and 1 if not. Two swapped neighbours therefore
            // cost 2.
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] != b[j - 1])});
            diagonal = up;
        }
    }
    return row[lb];
}

// Six significant digits at most: 0.1234567 shows as 0.123457 and 1.0 as 1.
std::string number(double v) { return format("%g", v); }

// {3, 7, 9} becomes "3, 7 and 9", and {3, 7} becomes "3 and 7".
std::string line_list(const std::vector<int>& lines) {
    std::string s;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) s += i + 1 == lines.size() ? " and " : ", ";
        s += std::to_string(lines[i]);
    }
    return s;
}

}  // namespace

std::string printable(const std::string& word, size_t limit) {
    std::string q;
    for (size_t i = 0; i < word.size() && i < limit; ++i) {
        const auto c = static_cast<unsigned char>(word[i]);
        q += c >= 0x20 && c < 0x7f ? static_cast<char>(c) : '?';
    }
    if (word.size() > limit) q += "...";
    return q;
}

std::string quoted(const std::string& word, size_t limit) {
    std::string q(1, '\'');
    q += printable(word, limit);
    q += '\'';
    return q;
}

// The tests run from the surest to the vaguest. A word that differs only in case has distance 0
// here, so the near search would claim it if it came first.
KeyGuess guess_key(const std::string& word) {
    const std::string w = upper(word);
    for (const SettingKey& k : setting_keys())
        if (w == upper(k.name)) return {KeyGuess::case_only, k.name, {}};
    // "MOLAR_RATIO:0.5" starts with the key "MOLAR_RATIO:" and leaves the value "0.5". The value
    // is cut from `word`, not from the upper-case copy, to keep the user's spelling.
    for (const SettingKey& k : setting_keys())
        if (w.size() > k.name.size() && w.compare(0, k.name.size(), upper(k.name)) == 0)
            return {KeyGuess::no_blank, k.name, word.substr(k.name.size())};
    KeyGuess best;
    // One more than the limit of 2 passed below, so words that are too far never win. The strict
    // comparison keeps the earlier key of the table on a tie; "MOLAR_RATO:" is at distance 1 from
    // "MOLAR_RATIO:".
    size_t best_distance = 3;
    for (const SettingKey& k : setting_keys()) {
        const size_t d = edit_distance(w, upper(k.name), 2);
        if (d < best_distance) {
            best_distance = d;
            best = {KeyGuess::near, k.name, {}};
        }
    }
    return best;
}

void ParameterFileNotes::note_at(int line, const std::string& text, DiagnosticCode code,
                                 const std::string& key) {
    diagnostics_.note(file_ + ":" + std::to_string(line) + ": " + text, code,
                      DiagnosticSubject::at(file_, line, key));
}

void ParameterFileNotes::line(const ParameterLine& p, const Settings& settings) {
    // Counts empty and faulty lines too, so the number matches the file; the reader relies on it
    // through next_line().
    ++line_no_;
    if (!p.has_word) {
        note_at(line_no_, "the line is empty and is ignored", DiagnosticCode::parameter_empty_line);
        return;
    }
    // The length limit has to match the reader's max_key_length, or a word refused there would be
    // treated as a key here.
    const SettingKey* key = p.word.size() <= 49 ? find_setting_key(p.word) : nullptr;
    if (!key)
        note_unknown_word(p.word);
    else if (p.has_number)
        note_value(*key, p, settings);
    else
        note_no_number(*key, p, settings);
}

void ParameterFileNotes::note_value(const SettingKey& key, const ParameterLine& p,
                                    const Settings& settings) {
    // Keeps the number as written, before truncation. Lines without a number are not recorded and
    // so do not count as repeats in finish().
    given_[key.name].push_back({line_no_, p.value});
    const std::string value_used = number(key.value(settings));
    // For 2.7 the note names both numbers: the 2.7 of the line and the value read back from the
    // settings.
    if (key.whole_number() && std::trunc(p.value) != p.value)
        note_at(
            line_no_,
            key.name + " " + number(p.value) + " is not a whole number; " + value_used + " is used",
            DiagnosticCode::parameter_not_whole, key.name);
    // Newer keys refuse such a line before it gets here.
    if (p.trailing_text())
        note_at(line_no_,
                key.name + " " + value_used + " is used and the rest of the line, " +
                    quoted(p.trailing()) + ", is ignored" +
                    (key.unit.empty() ? "" : " (the value is in " + key.unit + ")"),
                DiagnosticCode::parameter_rest_ignored, key.name);
}

void ParameterFileNotes::note_no_number(const SettingKey& key, const ParameterLine& p,
                                        const Settings& settings) {
    // Without a number `rest` is everything after the key, so its first word is the failed value:
    // "KEY: abc def" yields "abc".
    const std::string& rest = p.rest;
    size_t v = 0;
    while (v < rest.size() && is_space(rest[v])) ++v;
    size_t e = v;
    while (e < rest.size() && !is_space(rest[e]) && rest[e] != '\0') ++e;
    const std::string given = rest.substr(v, e - v);
    // The line was not applied, so the settings still hold the earlier value, which the note
    // prints.
    note_at(
        line_no_,
        (given.empty() ? key.name + " has no value"
                       : "the value " + quoted(given) + " of " + key.name + " is not a number") +
            " and the line is ignored; " + key.name + " stays " + number(key.value(settings)),
        DiagnosticCode::parameter_no_number, key.name);
}

void ParameterFileNotes::note_unknown_word(const std::string& word) {
    const KeyGuess guess = guess_key(word);
    const std::string head = quoted(word) + " is not a key";
    // The first two kinds tell the user what to write; a near match is less certain and is put as
    // a question.
    switch (guess.kind) {
    case KeyGuess::no_blank:
        note_at(line_no_,
                quoted(word) + " has no blank after the key and the line is ignored: write " +
                    guess.key + " " + printable(guess.value),
                DiagnosticCode::parameter_key_guess, guess.key);
        break;
    case KeyGuess::case_only:
        note_at(line_no_,
                head + " (keys are case-sensitive) and the line is ignored: write " + guess.key,
                DiagnosticCode::parameter_key_guess, guess.key);
        break;
    case KeyGuess::near:
        note_at(line_no_, head + " and the line is ignored; did you mean " + guess.key + "?",
                DiagnosticCode::parameter_key_guess, guess.key);
        break;
    case KeyGuess::none:
        note_at(line_no_, head + " and the line is ignored (kavo --help lists the keys)",
                DiagnosticCode::parameter_key_guess);
        break;
    }
}

void ParameterFileNotes::finish(const Settings& s) {
    for (const SettingKey& k : setting_keys()) {
        const auto it = given_.find(k.name);
        if (it == given_.end() || it->second.size() < 2) continue;
        std::vector<int> lines;
        for (const auto& g : it->second) lines.push_back(g.line);
        diagnostics_.note(file_ + ": " + k.name + " is given on lines " + line_list(lines) +
                              "; the value of line " + std::to_string(lines.back()) + " (" +
                              number(it->second.back().value) + ") is used",
                          DiagnosticCode::parameter_repeated,
                          DiagnosticSubject::at(file_, 0, k.name));
    }
    const bool phage = s.liquid_type == 2;
    // last() is null for a key the file did not give a number for, so defaults cause no note here
    // or below.
    if (const Given* g = last("BICELLE_PHAGE:")) {
        if (phage)
            no_effect(g->line, "BICELLE_PHAGE:",
                      "BICELLE_PHAGE: has no effect in phage (ANISOTROPIC_MEDIUM: 2)");
        else if (g->value != 1.0)
            no_effect(g->line, "BICELLE_PHAGE:",
                      "BICELLE_PHAGE: " + number(g->value) +
                          " adds no bicelle rim: only exactly 1.0 does");
    }
    // The rim is judged by the settings, not by given_, so the note also appears when the file has
    // no BICELLE_PHAGE: line.
    if (const Given* g = last("MOLAR_RATIO:")) {
        if (phage)
            no_effect(g->line, "MOLAR_RATIO:",
                      "MOLAR_RATIO: has no effect in phage (ANISOTROPIC_MEDIUM: 2)");
        else if (s.bic_phage != 1.0)
            no_effect(g->line, "MOLAR_RATIO:",
                      "MOLAR_RATIO: " + number(g->value) +
                          " shapes only the bicelle rim (BICELLE_PHAGE: 1.0), which "
                          "this run has not; here it only enters the check that "
                          "bicelles can form");
    }
    if (const Given* g = last("ROTATE_FLAG:"))
        no_effect(g->line, "ROTATE_FLAG:", "ROTATE_FLAG: is accepted and not used");
    if (const Given* g = last("ATOM_RADIUS:"))
        if (s.select_flag == 0 || s.select_flag == 1)
            no_effect(g->line, "ATOM_RADIUS:",
                      "ATOM_RADIUS: " + number(g->value) +
                          " is not used with SELECT_FLAG: " + std::to_string(s.select_flag) +
                          " (surface atoms), which takes 1.4 A; it applies with "
                          "SELECT_FLAG: 2 or 12");
    note_medium_keys(s);
    note_unusual_values(s);
}

void ParameterFileNotes::no_effect(int line, const std::string& key, const std::string& text) {
    note_at(line, text, DiagnosticCode::parameter_no_effect, key);
}

// The pointer goes into given_ and may dangle once line() records another value. back() is valid
// because an entry is created only together with its first value.
const ParameterFileNotes::Given* ParameterFileNotes::last(const std::string& key) const {
    const auto it = given_.find(key);
    return it == given_.end() ? nullptr : &it->second.back();
}

// Covers the charged-medium keys that unusual_values skips under the same condition, so such a key
// is not called both without effect and unusual.
void ParameterFileNotes::note_medium_keys(const Settings& s) {
    if (s.electrostatic == 1) return;
    for (const SettingKey& k : setting_keys())
        if (k.use == KeyUse::charged_medium)
            if (const Given* g = last(k.name))
                no_effect(g->line, k.name,
                          k.name +
                              " has no effect without ELECTROSTATIC: 1 (the steric "
                              "model alone)");
}

std::vector<UnusualValue> unusual_values(const Settings& s,
                                         const std::function<bool(const SettingKey&)>& chosen,
                                         KeyLabel label) {
    std::vector<UnusualValue> out;
    for (const SettingKey& k : setting_keys()) {
        if (!chosen(k) || (k.use == KeyUse::charged_medium && s.electrostatic != 1)) continue;
        const double v = k.value(s);
        for (const UsualRange& u : k.usual) {
            // A range with medium 0 holds for every medium. A key may have several ranges, and
            // each one that its value misses adds an entry of its own.
            if ((u.medium != 0 && u.medium != s.liquid_type) || u.range.contains(v)) continue;
            std::string text = (label == KeyLabel::keyword ? k.keyword() + "=" : k.name + " ") +
                               number(v) + " " + u.range.outside_text();
            // A list of choices gets no unit. Otherwise the range's own unit, if it has one,
            // replaces that of the key.
            if (!k.unit.empty() && u.range.choices.empty())
                text += " " + (u.unit.empty() ? k.unit : u.unit);
            if (!u.why.empty()) text += ", " + u.why;
            if (!u.consequence.empty()) text += ": " + u.consequence;
            // Holds a pointer to the table's key, not a copy.
            out.push_back({&k, std::move(text)});
        }
    }
    return out;
}

void ParameterFileNotes::note_unusual_values(const Settings& s) {
    // Limits the check to keys the file gave, which is also why last() can be dereferenced below
    // without a test.
    const auto given = [this](const SettingKey& k) { return last(k.name) != nullptr; };
    for (const UnusualValue& u : unusual_values(s, given, KeyLabel::parameter_file))
        note_at(last(u.key->name)->line, u.text, DiagnosticCode::parameter_unusual, u.key->name);
}

}  // namespace kavo

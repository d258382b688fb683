// Notes on what the parameter file and the prompts did with the user's input:
// lines ignored (with the key that was probably meant), values that are not
// numbers, keys given twice, settings that have no effect. The messages of
// the reader stay as they are; these only add "note: " lines.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "core/diagnostics.h"
#include "core/settings.h"

namespace kavo {

// The key a word that is no key most likely means.
struct KeyGuess {
    enum Kind { none, case_only, no_blank, near } kind = none;
    std::string key;    // colon included
    std::string value;  // for no_blank: what stands behind the colon
};
KeyGuess guess_key(const std::string& word);

// A word as a note shows it: printable, cut after `limit` characters; quoted.
std::string printable(const std::string& word, size_t limit = 40);
std::string quoted(const std::string& word, size_t limit = 40);

class ParameterFileNotes {
public:
    ParameterFileNotes(std::string file_name, Diagnostics& diagnostics)
        : file_(std::move(file_name)), diagnostics_(diagnostics) {}

    // Each line in order, right after it was applied to `settings`.
    void line(const std::string& text, const Settings& settings);

    // After the last line: keys given twice, settings without effect.
    void finish(const Settings& settings);

private:
    struct Given {
        int line;
        double value;
    };
    void note_at(int line, const std::string& text);

    std::string file_;
    Diagnostics& diagnostics_;
    int line_no_ = 0;
    std::map<std::string, std::vector<Given>> given_;
};

// A prompt answered with no number (or not at all): which value stays.
void note_prompt_answer(bool end_of_input, const char* what, const std::string& kept,
                        Diagnostics& diagnostics);

}  // namespace kavo

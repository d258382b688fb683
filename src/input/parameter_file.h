// The parameter file (-A): one "KEY: value" per line, keys from the table of
// core/setting_keys.h.
#pragma once

#include <cstdio>
#include <string>

#include "core/diagnostics.h"
#include "core/limits.h"
#include "core/setting_keys.h"
#include "core/settings.h"

namespace kavo {

// A line read as "%s %lf": the first word (up to white space or NUL), then a
// number; `rest` is what follows the number, up to the first NUL.
struct ParameterLine {
    bool has_word = false, has_number = false;
    std::string word;
    double value = 0.0;
    std::string after_word;          // up to the first NUL
    std::string rest;                // after the number (after the word without one)
    bool trailing_text() const;      // `rest` holds more than white space
    std::string trailing() const;    // `rest` without white space around it
    std::string value_text() const;  // `after_word` without white space around it
};
ParameterLine parse_parameter_line(const std::string& line);

// Applies one parameter-file line (with its line end, if any) to the settings;
// a malformed line or an unknown key is a message on standard error (its
// subject `where`, with the line's first word as the key), a value beyond its
// type ends the run.
void apply_parameter_line(const std::string& line, Settings& settings, Diagnostics& diagnostics,
                          DiagnosticSubject where = {});

// Reads an open parameter file to its end (the caller closes it) into the
// settings as given. With a `file_name`, notes name the file and say what the
// reader ignored or what has no effect.
void read_parameter_file(std::FILE* file, Settings& settings, Diagnostics& diagnostics,
                         const std::string& file_name = {});

// The "Parameter-file keys" lines of --help.
std::string parameter_keys_help();

}  // namespace kavo

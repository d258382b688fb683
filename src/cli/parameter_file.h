// Settings from the parameter file (-A) or from the two prompts.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "core/diagnostics.h"
#include "core/settings.h"
#include "run/settings_rules.h"  // fix_settings, check_settings

namespace kavo {

// Applies one parameter-file line (with its line end, if any) to the settings;
// a malformed line or an unknown key is a message on standard error.
void apply_parameter_line(const std::string& line, Settings& settings, Diagnostics& diagnostics);

// Reads the open parameter file of -A to its end (the caller closes it), or
// without one (nullptr) asks on `in`; then fixes atom_radius and max_obs_dim.
// With a `file_name`, notes name the file and say what the reader ignored.
void read_auto(std::FILE* parameter_file, Settings& settings, std::FILE* in,
               Diagnostics& diagnostics, const std::string& file_name = {});

// A key of the parameter file, colon included, with its setting's value.
struct ParameterKey {
    std::string name;
    bool whole_number;
    double value;
};

// Every key in lookup order, with the values of `settings`.
std::vector<ParameterKey> parameter_keys(const Settings& settings);

// The keys of the parameter file, colon included, in lookup order.
std::vector<std::string> parameter_key_names();

// The "Parameter-file keys" lines of --help.
std::string parameter_keys_help();

}  // namespace kavo

// GNU long options (`--name`, `--name=value`), taken out of the argument list
// wherever they stand, before the single-letter options are read.
//
// Adding an option:
//   1. a field in LongOptions below (plain value, default = option not given);
//   2. one row in long_option_table() in long_options.cpp:
//        {"name", "VALUE", "one line for --help", whole_number<&LongOptions::field>},
//      VALUE is the placeholder shown by --help, nullptr for an option without a
//      value (use flag<&LongOptions::field>). The ready-made setters (flag, text,
//      whole_number, id_list) throw the "bad value" message; a setter of your own
//      is a captureless lambda (LongOptions&, std::string_view, const LongOption&)
//      that calls bad_value() when it refuses a value.
// Rows of options whose behaviour is not wired yet use not_available.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "comparison/uncertainty.h"  // max_error_replicas
#include "selection/residue_selection.h"

namespace kavo {

struct LongOptions {
    bool help = false;
    bool version = false;

    // structures
    int model = 0;                    // 0: every model
    std::vector<std::string> chains;  // empty: every chain
    bool ensemble = false;
    bool add_hydrogens = false;
    std::vector<ResidueRange> residues, exclude_residues;
    bool trim_flexible = false;

    // couplings
    std::string rdc_set;
    std::vector<std::string> rdc_chains;  // empty: those of --chain
    bool flip_15n = false;
    std::vector<std::string> couplings;  // --couplings, in order (FILE or FILE:SET)
    bool medium_per_file = false;
    std::vector<std::string> scaled_to_nh;  // files whose values are scaled to N-H

    // fitting
    std::vector<std::string> domains;  // NAME:RANGES, as given
    std::string predict_from;
    std::string tensor;  // FILE, or Da,R,alpha,beta,gamma
    std::string fix;     // Da,R
    std::string outliers;
    int free_q = 0;
    bool statistics = false;
    bool compare_tensors = false;
    std::string write_couplings;

    // outputs
    std::string json;  // "-": standard output
    std::string plot;
    int errors = 0;
    int seed = -1;  // -1: not given, the default seed
    bool verbose = false;

    // views of the molecule
    std::string rotated;
    std::string rotated_frame;  // empty: predicted
    std::string pymol, chimerax;
    std::string plot_residuals;
    std::string html;

    // scale
    int threads = 0;  // 0: the cores the process may use
    bool batch = false;
    bool resume = false;        // --batch: keep the lines already written
    std::size_t max_input = 0;  // bytes a file may hold, read or decompressed; 0: the default

    // notes
    bool quiet = false;
};

struct LongOption;
using LongOptionSetter = void (*)(LongOptions&, std::string_view value, const LongOption&);

struct LongOption {
    const char* name;   // without the leading "--"
    const char* value;  // placeholder for --help; nullptr: takes no value
    const char* help;   // one line
    LongOptionSetter set;
};

std::span<const LongOption> long_option_table();

// Throws the message for a refused value: names the option and what it accepts.
[[noreturn]] void bad_value(const LongOption& option, std::string_view value, const char* accepted);

template <bool LongOptions::*field>
void flag(LongOptions& o, std::string_view, const LongOption&) {
    o.*field = true;
}

template <std::string LongOptions::*field>
void text(LongOptions& o, std::string_view value, const LongOption& option) {
    if (value.empty()) bad_value(option, value, "a non-empty value");
    o.*field = std::string(value);
}

// A decimal whole number from `min` up to `max`.
int parse_whole_number(std::string_view value, const LongOption& option, int min,
                       int max = 2147483647);

template <int LongOptions::*field, int min = 1, int max = 2147483647>
void whole_number(LongOptions& o, std::string_view value, const LongOption& option) {
    o.*field = parse_whole_number(value, option, min, max);
}

// A size in bytes: a whole number, optionally followed by K, M, G or T
// (powers of 1024, also written KiB, MiB, ...); at least 1.
std::size_t parse_size(std::string_view value, const LongOption& option);

template <std::size_t LongOptions::*field>
void size(LongOptions& o, std::string_view value, const LongOption& option) {
    o.*field = parse_size(value, option);
}

// A comma-separated list of non-empty identifiers ("A" or "A,C").
std::vector<std::string> parse_id_list(std::string_view value, const LongOption& option);

template <std::vector<std::string> LongOptions::*field>
void id_list(LongOptions& o, std::string_view value, const LongOption& option) {
    o.*field = parse_id_list(value, option);
}

// A non-empty value added to the list of every time the option is given.
template <std::vector<std::string> LongOptions::*field>
void each_text(LongOptions& o, std::string_view value, const LongOption& option) {
    if (value.empty()) bad_value(option, value, "a non-empty value");
    (o.*field).emplace_back(value);
}

// Residue ranges such as 11-104 or A:11-104,B:5-90.
template <std::vector<ResidueRange> LongOptions::*field>
void residue_ranges(LongOptions& o, std::string_view value, const LongOption& option) {
    const auto ranges = parse_residue_ranges(value);
    if (!ranges)
        bad_value(option, value,
                  "residue ranges [CHAIN:]FIRST[-LAST], comma-separated, such as 11-104 or "
                  "A:11-104,B:5-90");
    o.*field = *ranges;
}

// For rows whose behaviour has not landed yet: refuses the option.
void not_available(LongOptions&, std::string_view, const LongOption& option);

// The arguments left once the long options are taken out: argv[0] first,
// then the others in their order, as a null-terminated argv.
class CommandLine {
public:
    CommandLine(int argc, char** argv);  // throws Fatal for a refused option
    const LongOptions& options() const { return options_; }
    int argc() const { return static_cast<int>(rest_.size()) - 1; }
    char** argv() { return rest_.data(); }

private:
    LongOptions options_;
    std::vector<char*> rest_;
};

// "--name=VALUE   help" lines of every long option, for --help.
std::string long_options_help();

}  // namespace kavo

/*
 * Turns each `--name` or `--name=value` argument into a field of LongOptions and leaves the other
 * arguments for the single-letter reader. One static table drives it: the parser looks the name up
 * there and calls the row's setter, while the help text and the unknown-option message are built
 * from the same rows. The number, size and list parsers either return a checked value or end in
 * bad_value(), so a refused value never reaches its field. Options take effect in command-line
 * order: a repeated one replaces its earlier value, except where each_text adds to a list.
 */
#include "cli/long_options.h"

#include <cctype>
#include <charconv>
#include <climits>
#include <cstdint>
#include <cstring>

#include "core/error.h"

namespace kavo {

// Row order is the order of --help and of the list in the unknown-option message. The numbers
// after a field are the smallest and largest value taken. The default minimum of 1 keeps 0 free to
// mean "not given" (--model, --threads), while --seed takes 0 because its field marks "not given"
// with -1.
std::span<const LongOption> long_option_table() {
    using O = LongOptions;
    // Static, because the span returned points into this array and must outlive the call.
    static constexpr LongOption table[] = {
        {"help", nullptr, "print the usage and these options, then exit", flag<&O::help>},
        {"version", nullptr, "print the version, then exit", flag<&O::version>},
        // structures
        {"model", "N", "read only model N (the MODEL record's serial number)",
         whole_number<&O::model>},
        {"chain", "IDS", "read only the chains listed (author chain ids: A or A,C)",
         id_list<&O::chains>},
        {"ensemble", nullptr, "predict every model on its own and report the ensemble",
         flag<&O::ensemble>},
        {"add-hydrogens", nullptr, "build backbone H and HA where the structure has none",
         flag<&O::add_hydrogens>},
        {"residues", "RANGES", "build the model of these residues only (11-104 or A:11-104,B:5-90)",
         residue_ranges<&O::residues>},
        {"exclude-residues", "RANGES", "leave these residues out of the model",
         residue_ranges<&O::exclude_residues>},
        {"trim-flexible", nullptr,
         "leave flexible chain ends (disordered termini, tags) out of the model",
         flag<&O::trim_flexible>},
        // couplings
        {"rdc-set", "ID", "use the coupling set ID of a file holding several", text<&O::rdc_set>},
        {"rdc-chain", "IDS", "use the couplings of these segids or chains (default: --chain)",
         id_list<&O::rdc_chains>},
        {"flip-15n", nullptr, "negate measured couplings that involve a 15N nucleus",
         flag<&O::flip_15n>},
        {"couplings", "FILE", "read this coupling file too (repeatable; FILE:SET picks a set)",
         each_text<&O::couplings>},
        {"medium-per-file", nullptr, "each coupling file is a medium of its own, fitted on its own",
         flag<&O::medium_per_file>},
        {"scaled-to-nh", "FILE", "the values of FILE are scaled to N-H: turn them back into Hz",
         each_text<&O::scaled_to_nh>},
        // fitting
        {"domain", "NAME:RANGES", "fit a tensor to the couplings of these residues (repeatable)",
         each_text<&O::domains>},
        {"predict-from", "DOMAIN", "predict the other domains' couplings from DOMAIN's tensor",
         text<&O::predict_from>},
        {"tensor", "TENSOR", "compare this tensor too: a JSON file, or Da,R,alpha,beta,gamma",
         text<&O::tensor>},
        {"fix", "DA,R", "fit the orientation alone with Da(NH) [Hz] and R fixed", text<&O::fix>},
        {"outliers", "grubbs[:ALPHA]",
         "remove outliers by Grubbs' test on the fit's residuals, then refit", text<&O::outliers>},
        {"free-q", "K", "free Q by K-fold cross-validation (folds drawn with --seed)",
         whole_number<&O::free_q, 2, 1000>},
        {"statistics", nullptr, "Q per type, Q normalised by the tensor and chi-square",
         flag<&O::statistics>},
        {"compare-tensors", nullptr, "how far the predicted tensor lies from the fitted one",
         flag<&O::compare_tensors>},
        {"write-couplings", "FILE",
         "back-calculated couplings as X-PLOR (.tbl), NMRPipe (.tab) or NEF (.nef)",
         text<&O::write_couplings>},
        // outputs
        {"json", "FILE", "write the whole run as one JSON document (- : standard output)",
         text<&O::json>},
        {"plot", "FILE", "plot predicted against measured couplings (.svg, .png or .pdf)",
         text<&O::plot>},
        {"errors", "N", "fit uncertainty from N Monte Carlo and N bootstrap replicas",
         whole_number<&O::errors, 1, max_error_replicas>},
        {"seed", "S", "seed of the random replicas of --errors and the folds of --free-q",
         whole_number<&O::seed, 0>},
        {"verbose", nullptr, "summary of the run on standard error", flag<&O::verbose>},
        // views of the molecule
        {"rotated", "FILE", "the structure turned into the tensor's frame (.pdb or .cif)",
         text<&O::rotated>},
        {"rotated-frame", "FRAME", "the tensor of --rotated: predicted (default) or fit",
         [](LongOptions& o, std::string_view value, const LongOption& option) {
             // The lambda captures nothing, so it converts to the plain function pointer a row
             // holds. Case counts: "Fit" is refused.
             if (value != "predicted" && value != "fit")
                 bad_value(option, value, "predicted or fit");
             o.rotated_frame = std::string(value);
         }},
        {"pymol", "FILE", "a PyMOL script (.pml): the tensors' axes, residues by misfit",
         text<&O::pymol>},
        {"chimerax", "FILE", "a ChimeraX script (.cxc): the tensors' axes, residues by misfit",
         text<&O::chimerax>},
        {"plot-residuals", "FILE", "measured - predicted along the sequence (.svg, .png or .pdf)",
         text<&O::plot_residuals>},
        {"html", "FILE", "one page of the run for the browser: tensors, plots, the molecule in 3-D",
         text<&O::html>},
        // scale
        {"threads", "N", "threads to use (default: the cores available; 1: none)",
         whole_number<&O::threads>},
        {"batch", nullptr,
         "the structure argument is a list of structures (or a folder), run side by side",
         flag<&O::batch>},
        {"resume", nullptr, "with --batch: keep the lines in --json=FILE, run only the others",
         flag<&O::resume>},
        {"max-input", "SIZE", "read at most SIZE bytes of a file, also decompressed (default 2G)",
         size<&O::max_input>},
        // notes
        {"quiet", nullptr, "no notes on standard error", flag<&O::quiet>},
    };
    return table;
}

// The value is a view into a longer argument and need not end in a null, so it is printed by
// length with %.*s; the option's own strings are null-terminated.
void bad_value(const LongOption& option, std::string_view value, const char* accepted) {
    fatal_exit(format("kavo: bad value '%.*s' for --%s: accepted is %s\n",
                      static_cast<int>(value.size()), value.data(), option.name, accepted));
}

// Both bounds are inclusive. from_chars skips no blanks and ignores the locale, and a number too
// large for int comes back as an error instead of wrapping.
int parse_whole_number(std::string_view value, const LongOption& option, int min, int max) {
    int n = 0;
    const char* first = value.data();
    const char* last = first + value.size();
    const auto r = std::from_chars(first, last, n);
    // The empty test must stand first, since value[0] may not be read from an empty view. r.ptr
    // short of the end means text after the digits: "12x" is refused, not read as 12.
    if (value.empty() || value[0] == '+' || r.ec != std::errc() || r.ptr != last || n < min ||
        n > max)
        bad_value(option, value, format("a whole number from %d to %d", min, max).c_str());
    return n;
}

// Splits the value into leading digits and a unit, then shifts by 10 bits per step of the unit:
// "2G" gives n = 2 and a shift of 30, that is 2147483648 bytes.
std::size_t parse_size(std::string_view value, const LongOption& option) {
    const char* accepted = "a size such as 500M or 4G (K, M, G, T: powers of 1024)";
    std::size_t n = 0;
    const char* first = value.data();
    const char* last = first + value.size();
    const auto r = std::from_chars(first, last, n);
    // Zero is refused because 0 in max_input stands for the default. A minus sign fails in
    // from_chars, as the type is unsigned.
    if (value.empty() || value[0] == '+' || r.ec != std::errc() || n == 0)
        bad_value(option, value, accepted);
    // What follows the digits has to be a unit as a whole. "1.5G" leaves ".5G", which starts with
    // none of the four letters and is refused.
    std::string unit(r.ptr, last);
    // toupper is undefined for negative values other than EOF, and char may be signed, hence the
    // cast to unsigned char.
    for (char& c : unit) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    int shift = 0;
    if (!unit.empty()) {
        const std::string units = "KMGT";
        const size_t at = units.find(unit[0]);
        const std::string rest = unit.substr(1);
        // Upper-casing has made "KiB" into "KIB", so K, KB and KiB all mean 1024. A bare "B" is no
        // unit here: "500B" is refused.
        if (at == std::string::npos || (rest != "" && rest != "B" && rest != "IB"))
            bad_value(option, value, accepted);
        // The index in "KMGT" gives the power: K at 0 shifts by 10, M at 1 by 20, G at 2 by 30, T
        // at 3 by 40.
        shift = 10 * static_cast<int>(at + 1);
    }
    // SIZE_MAX >> shift is the largest n whose shifted value still fits. With a 64-bit size_t,
    // 16777215T passes and 16777216T, which would be 2^64, is refused instead of wrapping to 0.
    if (shift > 0 && n > (SIZE_MAX >> shift)) bad_value(option, value, accepted);
    return n << shift;
}

// The list keeps its order and its duplicates. An empty value, a leading or trailing comma and two
// commas in a row each yield an empty identifier and are refused.
std::vector<std::string> parse_id_list(std::string_view value, const LongOption& option) {
    std::vector<std::string> ids;
    size_t start = 0;
    while (true) {
        const size_t comma = value.find(',', start);
        // For the last identifier comma is npos; the difference is then at least the length left,
        // and substr cuts it at the end of the value.
        const std::string_view id = value.substr(start, comma - start);
        if (id.empty() || id.find_first_of(" \t") != std::string_view::npos)
            bad_value(option, value, "a comma-separated list of identifiers, such as A or A,C");
        ids.emplace_back(id);
        if (comma == std::string_view::npos) break;
        // After a trailing comma start equals the size, which substr still allows; the empty piece
        // is refused in the next round.
        start = comma + 1;
    }
    return ids;
}

// Has the signature of the other setters, so a row can use it and still appear in the help while
// giving the option ends the run.
void not_available(LongOptions&, std::string_view, const LongOption& option) {
    fatal_exit(format("kavo: option --%s is not available in this build\n", option.name));
}

namespace {

// Joins the rows in the form they are typed, such as "--help, --version, --model=N".
std::string option_list() {
    std::string list;
    for (const auto& o : long_option_table()) {
        if (!list.empty()) list += ", ";
        list += std::string("--") + o.name;
        if (o.value) list += std::string("=") + o.value;
    }
    return list;
}

// Expects an argument that starts with "--" and goes on after it; the constructor checks this
// before the call.
void apply(LongOptions& options, std::string_view arg) {
    const std::string_view body = arg.substr(2);
    const size_t eq = body.find('=');
    // Only the first '=' splits, so a value may hold more of them. Without one, eq is npos and the
    // whole body is the name.
    const std::string_view name = body.substr(0, eq);
    for (const auto& o : long_option_table()) {
        // Names must match in full; a shortened form such as --verb is an unknown option.
        if (name != o.name) continue;
        if (o.value == nullptr && eq != std::string_view::npos)
            fatal_exit(format("kavo: option --%s takes no value (given: %.*s)\n", o.name,
                              static_cast<int>(arg.size()), arg.data()));
        // The value has to stand in the same argument: "--json out" is refused here. "--json="
        // passes this test with an empty value, which the setter then refuses.
        if (o.value != nullptr && eq == std::string_view::npos)
            fatal_exit(
                format("kavo: option --%s needs a value: --%s=%s\n", o.name, o.name, o.value));
        // The setter receives the row itself so that its message can name the option. The value is
        // a view into the argument, so a setter has to copy what it keeps.
        o.set(options, eq == std::string_view::npos ? std::string_view() : body.substr(eq + 1), o);
        return;
    }
    fatal_exit(format("kavo: unknown option --%.*s; accepted are %s\n",
                      static_cast<int>(name.size()), name.data(), option_list().c_str()));
}

}  // namespace

// rest_ holds the caller's pointers, not copies of the text, so the strings of argv must outlive
// this object. argv[0] is kept whatever it looks like.
CommandLine::CommandLine(int argc, char** argv) {
    for (int i = 0; i < argc; ++i) {
        // "--" alone is no long option: it stays for the single-letter reader.
        if (i > 0 && std::strncmp(argv[i], "--", 2) == 0 && argv[i][2] != '\0')
            apply(options_, argv[i]);
        else
            rest_.push_back(argv[i]);
    }
    // The closing null makes rest_ a regular argv; argc() subtracts it again.
    rest_.push_back(nullptr);
}

std::string long_options_help() {
    std::string text = "Long options (anywhere on the command line):\n";
    for (const auto& o : long_option_table()) {
        std::string left = std::string("  --") + o.name;
        if (o.value) left += std::string("=") + o.value;
        // Short names are padded to a column of 18; longer ones are not cut, and push their help
        // text to the right.
        if (left.size() < 18) left.resize(18, ' ');
        text += left + "  " + o.help + "\n";
    }
    return text;
}

}  // namespace kavo

/*
 * Turns the text of the fitting options into a checked FittingRequest, or ends the program with a
 * message naming the option at fault. One table of options and whether they are given serves the
 * query, the refusal by mode and the check for missing couplings. Small parsers handle the values
 * that have a syntax of their own. The order in check_fitting_options matters: coupling sources
 * and domains are stored before the options that refer to them by name are resolved.
 */
#include "cli/fitting_options.h"

#include <cerrno>
#include <cmath>
#include <cstring>

#include "core/error.h"
#include "core/file.h"
#include "core/numbers.h"
#include "input/bounded_input.h"
#include "input/tensor_file.h"
#include "report/couplings_writer.h"

namespace kavo {

namespace {

// Each option of this file and whether it is given.
std::vector<std::pair<std::string, bool>> given_options(const LongOptions& o) {
    // An option missing from this table would be neither detected by any_fitting_option nor
    // refused for a mode that cannot use it. The names carry no dashes, and refuse_fitting_options
    // compares its allowed list with them in that form.
    return {{"couplings", !o.couplings.empty()},
            {"medium-per-file", o.medium_per_file},
            {"scaled-to-nh", !o.scaled_to_nh.empty()},
            {"domain", !o.domains.empty()},
            {"predict-from", !o.predict_from.empty()},
            {"tensor", !o.tensor.empty()},
            {"fix", !o.fix.empty()},
            {"outliers", !o.outliers.empty()},
            {"free-q", o.free_q > 0},
            {"statistics", o.statistics},
            {"compare-tensors", o.compare_tensors},
            {"write-couplings", !o.write_couplings.empty()}};
}

// Being noreturn, it lets callers use a parsed optional directly after the check that calls it.
[[noreturn]] void bad(const char* option, const std::string& value, const char* accepted) {
    fatal_exit(
        format("kavo: bad value '%s' for --%s: accepted is %s\n", value.c_str(), option, accepted));
}

DomainRequest domain_of(const std::string& value, const std::vector<DomainRequest>& before) {
    const char* accepted =
        "NAME:RANGES, a name without blanks or colons and residue ranges [CHAIN:]FIRST[-LAST] "
        "(comma-separated), such as N:1-60 or C:A:61-120,B:5-9";
    // Only the first colon separates the name; later ones belong to chains. "C:A:61-120,B:5-9"
    // gives the name C and the ranges "A:61-120,B:5-9".
    const size_t colon = value.find(':');
    if (colon == std::string::npos || colon == 0) bad("domain", value, accepted);
    DomainRequest d;
    d.name = value.substr(0, colon);
    if (d.name.find_first_of(" \t") != std::string::npos) bad("domain", value, accepted);
    const auto ranges = parse_residue_ranges(std::string_view(value).substr(colon + 1));
    if (!ranges) bad("domain", value, accepted);
    d.ranges = *ranges;
    for (const DomainRequest& b : before)
        if (b.name == d.name)
            fatal_exit("kavo: --domain=" + value + ": the name '" + d.name +
                       "' is given to another domain already\n");
    return d;
}

GivenTensorRequest given_tensor(const std::string& value) {
    // Values are tried before the file system, so text that reads as a tensor is never opened as a
    // file.
    if (const auto t = tensor_from_values(value)) return {t->description, t->saupe};
    FilePtr f(std::fopen(value.c_str(), "r"));
    if (!f) {
        // With no such file, a comma suggests that numbers were meant, so the accepted forms are
        // shown in place of the system's error.
        if (value.find(',') != std::string::npos)
            bad("tensor", value,
                "a JSON file the program wrote, or five numbers Da(NH),R,alpha,beta,gamma");
        fatal_exit("kavo: cannot open the --tensor file '" + value + "': " + std::strerror(errno) +
                   "\n");
    }
    std::string content;
    read_bounded(f.get(), value, "tensor file", InputLimits{}, content);
    const TensorSource t = tensor_from_json(content, value);
    return {t.description, t.saupe};
}

void fixed_magnitude(const std::string& value, FitRequest& fit) {
    const char* accepted =
        "Da(NH) in Hz (not 0, at most 10761.55 in size) and R from 0 to 2/3, comma-separated, "
        "such as 10.3,0.45";
    const size_t comma = value.find(',');
    if (comma == std::string::npos) bad("fix", value, accepted);
    const auto da = parse_double_field(std::string_view(value).substr(0, comma));
    const auto r = parse_double_field(std::string_view(value).substr(comma + 1));
    // Both optionals are tested before they are dereferenced for the range check. For "10.3,0.45"
    // the fit gets 10.3 as Da(NH) and 0.45 as R.
    if (!da || !r || !fixed_magnitude_ok(*da, *r)) bad("fix", value, accepted);
    fit.fixed_da_nh_hz = *da;
    fit.fixed_r = *r;
}

double outlier_alpha(const std::string& value) {
    const char* accepted = "grubbs or grubbs:ALPHA with 0 < ALPHA < 1 (default 0.05)";
    if (value == "grubbs") return 0.05;
    if (value.rfind("grubbs:", 0) != 0) bad("outliers", value, accepted);
    const auto alpha = parse_double_field(std::string_view(value).substr(7));
    // Written as a negated range so that NaN, for which both comparisons are false, is refused
    // too. The 7 above is the length of "grubbs:", so "grubbs:0.01" gives 0.01.
    if (!alpha || !(*alpha > 0.0 && *alpha < 1.0)) bad("outliers", value, accepted);
    return *alpha;
}

}  // namespace

bool any_fitting_option(const LongOptions& options) {
    for (const auto& [name, given] : given_options(options))
        if (given) return true;
    return false;
}

void refuse_fitting_options(const LongOptions& options, const char* mode,
                            const std::vector<std::string>& allowed) {
    for (const auto& [name, given] : given_options(options)) {
        if (!given) continue;
        bool ok = false;
        for (const std::string& a : allowed) ok = ok || a == name;
        if (!ok) fatal_exit("kavo: --" + name + " is not available with " + mode + "\n");
    }
}

FittingRequest check_fitting_options(const LongOptions& o, bool with_d, const std::string& d_file) {
    FittingRequest r;
    const bool couplings = with_d || !o.couplings.empty();
    // Without couplings the first given option in table order is named. It can't be "couplings"
    // itself, since giving that makes the condition false.
    if (!couplings)
        for (const auto& [name, given] : given_options(o))
            if (given)
                fatal_exit("kavo: --" + name +
                           " needs measured couplings (-D[coupling-file] or --couplings=FILE)\n");
    for (const std::string& c : o.couplings) r.couplings.push_back(coupling_source(c));
    r.medium_per_file = o.medium_per_file;
    for (const std::string& s : o.scaled_to_nh) {
        // A match with the -D file only satisfies the check, as that file is not among
        // r.couplings; the flag is set on --couplings sources. The loop does not stop at a match,
        // so a file listed twice is marked both times.
        bool found = with_d && s == d_file;
        for (CouplingSource& c : r.couplings)
            if (c.path == s) c.scaled_to_nh = found = true;
        if (!found)
            fatal_exit("kavo: --scaled-to-nh=" + s +
                       " names no coupling file of this run (-D or --couplings)\n");
    }
    // Each value is parsed against the domains accepted so far, which is how a repeated name is
    // caught.
    for (const std::string& d : o.domains) r.fit.domains.push_back(domain_of(d, r.fit.domains));
    if (!o.predict_from.empty()) {
        // Relies on the domains having been stored above; the name must equal one of them exactly.
        bool found = false;
        for (const DomainRequest& d : r.fit.domains) found = found || d.name == o.predict_from;
        if (!found)
            fatal_exit("kavo: --predict-from=" + o.predict_from +
                       " names no --domain of this run\n");
        r.fit.predict_from = o.predict_from;
    }
    if (!o.fix.empty()) fixed_magnitude(o.fix, r.fit);
    if (!o.outliers.empty()) r.fit.outlier_alpha = outlier_alpha(o.outliers);
    r.fit.free_q_folds = o.free_q;
    // A negative seed stands for "not given" and selects the default, so 0 is a usable seed.
    r.fit.seed = o.seed >= 0 ? static_cast<std::uint64_t>(o.seed) : default_replica_seed;
    if (!o.tensor.empty()) r.fit.given = given_tensor(o.tensor);
    r.text.statistics = o.statistics;
    r.text.compare_tensors = o.compare_tensors;
    if (!o.write_couplings.empty()) {
        // The ending selects the format, so an unknown one is refused here, while the options are
        // being checked.
        if (!couplings_file_format(o.write_couplings))
            fatal_exit("kavo: --write-couplings file '" + o.write_couplings +
                       "' must end in .tbl (X-PLOR), .tab (NMRPipe) or .nef (NEF)\n");
        r.write_couplings = o.write_couplings;
    }
    return r;
}

}  // namespace kavo

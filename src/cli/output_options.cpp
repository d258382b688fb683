#include "cli/output_options.h"

#include "comparison/uncertainty.h"
#include "core/error.h"
#include "report/output_file.h"
#include "report/plot.h"

namespace kavo {

namespace {

// -D among the single-letter options, read by the rule of the option reader:
// options stop at the first argument without a hyphen.
bool has_couplings_option(int argc, char** argv) {
    for (int i = 1; i < argc && argv[i][0] == '-'; ++i)
        if (argv[i][1] == 'D') return true;
    return false;
}

}  // namespace

OutputRequest check_output_options(const LongOptions& options, int argc, char** argv) {
    OutputRequest r;
    r.json = options.json;
    r.plot = options.plot;
    r.errors = options.errors;
    r.seed = options.seed >= 0 ? static_cast<std::uint64_t>(options.seed) : default_replica_seed;
    r.verbose = options.verbose;
    const bool couplings = has_couplings_option(argc, argv);
    if (!r.json.empty() && r.json != "-") check_output_path("json", r.json);
    if (!r.plot.empty()) {
        if (!couplings)
            fatal_exit(
                "kavo: --plot needs measured couplings (-D[coupling-file]): it plots "
                "predicted against measured couplings\n");
        if (!plot_format_of(r.plot))
            fatal_exit(
                format("kavo: --plot file '%s' must end in .svg, .png or .pdf\n", r.plot.c_str()));
        check_output_path("plot", r.plot);
    }
    if (r.errors > 0 && !couplings)
        fatal_exit(
            "kavo: --errors needs measured couplings (-D[coupling-file]) for the fit "
            "it repeats\n");
    return r;
}

}  // namespace kavo

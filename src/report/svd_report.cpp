/*
 * Writes the SVD section of the text report to a C stream: a heading, then the lines of a finished
 * fit. svd_simple runs the fit and its printing in one call.
 */
#include "report/svd_report.h"

namespace kavo {

void print_svd_heading(std::FILE* out) {
    std::fprintf(out, "\n\nSVD\n");
    std::fprintf(out, "===\n");
}

void print_svd_fit(const SvdFit& fit, std::FILE* out) {
    std::fprintf(out, "# of DC: %ld\n", static_cast<long>(fit.m));
    // A non-zero info only adds this line; the checks below still run.
    if (fit.info != 0) std::fprintf(out, "svd barfed, info %ld\n", static_cast<long>(fit.info));
    if (fit.singular_above_expectation)
        std::fprintf(out, " the a matrix is singular above expactation\n");
    if (fit.plausible) {
        std::fprintf(out,
                     "Predicted residual dipolar couplings not within the experimental range:\n");
        for (const SvdOutOfRange& r : fit.out_of_range)
            std::fprintf(out, "%ld: %f  %f  %f  >  %f  >  %f\n", static_cast<long>(r.index), r.dc,
                         r.dc, r.hi, r.back, r.lo);
    }
}

int svd_simple(const SvdInput& in, Saupe& saupe) {
    const SvdFit fit = svd_fit(in);
    // No stream is passed, so the lines go to stdout.
    print_svd_fit(fit);
    saupe = fit.saupe;
    return fit.m;
}

}  // namespace kavo

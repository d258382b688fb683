/*
 * Prints the comparison of predicted and measured couplings as fixed-width text: a heading, the
 * statistics, then one line per row. The numbers come ready in a Comparison, and the code here
 * only chooses the wording for values that are absent. comp_meas_pred runs the whole chain to
 * stdout, while other callers can print heading and body on their own.
 */
#include "report/coupling_report.h"

#include "input/coupling_types.h"

namespace kavo {

namespace {

void print_statistics(const ComparisonStatistics& st, std::FILE* out) {
    std::fprintf(out, "[statistics over all dipolar couplings normalized to 1D(NH)]\n");
    std::fprintf(out, "rmsd: %.2f [Hz]   corr r = %.2f   Q = %.2f\n", static_cast<double>(st.rmsd),
                 static_cast<double>(st.r), st.q_factor);
    std::fprintf(out, "linear regression:      ");
    std::fprintf(out, "offset:\t%.2f +/- %.2f [Hz]  slope: %.2f +/- %.2f\n",
                 static_cast<double>(st.offset), static_cast<double>(st.offset_error),
                 static_cast<double>(st.slope), static_cast<double>(st.slope_error));
}

// Picks one of four layouts by whether the row has a vector (and so a prediction) and a measured
// value. The difference needs both: predicted 10.50 and measured 8.25 print 2.25, otherwise dashes
// stand in its place.
void print_row(const ComparisonRow& row, std::FILE* out) {
    const int res = row.residue, t = row.type;
    if (!row.has_vector) {
        if (row.measured)
            std::fprintf(out, "%d        [%d]        p:       --   m:%8.2f     diff:    --\n", res,
                         t, row.value);
        else
            std::fprintf(out, "%d        [%d]        p:       --   m:     --      diff:    --\n",
                         res, t);
    } else if (row.measured) {
        std::fprintf(out, "%d        [%d]        p: %8.2f   m:%8.2f     diff:%7.2f\n", res, t,
                     static_cast<double>(row.predicted), row.value,
                     static_cast<double>(row.predicted) - row.value);
    } else {
        std::fprintf(out, "%d        [%d]        p: %8.2f   m:     --      diff:    --\n", res, t,
                     static_cast<double>(row.predicted));
    }
}

}  // namespace

void print_comparison_heading(std::FILE* out) {
    std::fprintf(out,
                 "\nComparison of predicted residual dipolar couplings with measured ones [Hz]\n");
    std::fprintf(out,
                 "==========================================================================\n");
}

// Q is listed per type with its number of couplings in brackets, then the rms and the Q normalised
// by the tensor.
void print_more_statistics(const MoreStatistics& m, std::FILE* out) {
    std::fprintf(out, "Q per type:     ");
    for (const TypeQ& t : m.per_type)
        std::fprintf(out, "  %s %.2f (%d)", dc_type_names[t.type], t.q, t.n);
    std::fprintf(out, "\n");
    std::fprintf(
        out, "Q normalised by the tensor: %.3f   (rms %.2f [Hz] over Da(NH) sqrt((4+3R^2)/5))\n",
        m.q_normalised, m.rms);
    // Three cases: no chi2 at all, chi2 with a reduced value, and chi2 alone. With 30 errors and 5
    // parameters the second prints 25 degrees of freedom.
    if (!m.chi2) {
        std::fprintf(out, "chi2: no coupling has an error of its own in the file\n");
    } else if (m.reduced_chi2) {
        std::fprintf(out,
                     "chi2 = %.2f over %d couplings with errors   reduced chi2 = %.3f (%d degrees "
                     "of freedom)\n",
                     *m.chi2, m.n_errors, *m.reduced_chi2, m.n_errors - m.parameters);
    } else {
        std::fprintf(out, "chi2 = %.2f over %d couplings with errors (no degree of freedom left)\n",
                     *m.chi2, m.n_errors);
    }
}

// The table is printed even when the statistics are absent; the further ones need both the flag
// and c.more.
void print_comparison_body(const Comparison& c, std::FILE* out, bool more) {
    if (c.statistics)
        print_statistics(*c.statistics, out);
    else
        std::fprintf(out, "[statistics need at least 3 measured dipolar couplings]\n");
    if (more && c.more) print_more_statistics(*c.more, out);
    std::fprintf(out, "\n");
    std::fprintf(out, "resid  [DC type]    predicted    measured     pred. - meas.\n");
    std::fprintf(out, "-----  ---------    ---------    --------     -------------\n");
    for (const ComparisonRow& row : c.rows) print_row(row, out);
}

void comp_meas_pred(const Saupe& saupe, const Couplings& couplings) {
    // Runs before the heading, so a failure here prints nothing of the section.
    Comparison c = predict_couplings(saupe, couplings);
    print_comparison_heading(stdout);
    // Must come before the body, which reads c.statistics.
    compare_statistics(c);
    print_comparison_body(c, stdout);
}

}  // namespace kavo

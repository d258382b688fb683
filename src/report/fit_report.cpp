/*
 * Prints the sections that follow from fitting tensors: cross-validation, tensor agreement,
 * outliers, a fit with fixed size, a given tensor, domains and further media. print_set_analysis
 * handles one set of couplings and prints just the parts whose results are present.
 * print_further_media calls it again for each extra medium, after that medium's own comparison and
 * fit, and ends with a table of the angles between media. Nothing is fitted here; the tensor, SVD
 * and comparison printers of the other reports do the shared parts.
 */
#include "report/fit_report.h"

#include <cmath>
#include <string>

#include "core/error.h"
#include "input/coupling_types.h"
#include "report/coupling_report.h"
#include "report/svd_report.h"
#include "report/tensor_report.h"
#include "report/uncertainty_report.h"

namespace kavo {

namespace {

// Leaves two blank lines and underlines the title to its own length.
void heading(const std::string& title, std::FILE* out) {
    std::fprintf(out, "\n\n%s\n%s\n", title.c_str(), std::string(title.size(), '=').c_str());
}

// The statistics option becomes the `more` flag, which asks for Q per type and chi2.
void print_comparison(const Comparison& c, const TextOptions& o, std::FILE* out) {
    print_comparison_heading(out);
    print_comparison_body(c, out, o.statistics);
}

// A fit as the SVD section shows it: count and range listing, tensor, comparison.
void print_fitted(const FittedTensor& f, const TextOptions& o, int pr_eigen, std::FILE* out) {
    // Prints no heading of its own, so a caller has to print one first.
    print_svd_fit(f.fit, out);
    print_tensor(f.tensor, pr_eigen, f.fit.saupe, out);
    print_comparison(f.comparison, o, out);
}

// The label says which tensor is divided by which, since the ratios mean nothing without their
// direction.
void print_agreement(const TensorAgreement& g, const char* ratio_label, std::FILE* out) {
    std::fprintf(out, "five-dimensional cosine: %.3f   (angle %.1f [deg])\n", g.cosine,
                 g.angle_deg);
    std::fprintf(
        out, "angles between the axes [deg]:  z %.1f   y %.1f   x %.1f   frames turned by %.1f\n",
        g.axis_deg[0], g.axis_deg[1], g.axis_deg[2], g.frame_deg);
    std::fprintf(out, "%s:  Da %.3f   R %.3f   generalised degree of order %.3f\n", ratio_label,
                 g.da_ratio, g.r_ratio, g.gdo_ratio);
}

// Prints the test's steps as a table, then the fit to what remains, if there is one.
void print_outliers(const OutlierRefit& o, const TextOptions& opt, int pr_eigen, std::FILE* out) {
    heading(format("Outliers (Grubbs' test on the residuals of the fit, alpha %g)", o.test.alpha),
            out);
    // The heading is already out, so a test that removed nothing still shows that it was made.
    if (o.test.removed.empty()) {
        std::fprintf(out, "no coupling lies beyond the critical value: none removed\n");
        return;
    }
    std::fprintf(out, "resid  [DC type]    measured    fit - meas.      G    critical   of\n");
    std::fprintf(out, "-----  ---------    --------    -----------      -    --------   --\n");
    // One line per removed coupling, in the order of the list, each with its own critical value
    // and count.
    for (const OutlierStep& s : o.test.removed) {
        std::fprintf(out, "%d        [%d]        m:%8.2f   res:%8.2f   %6.2f  > %6.2f   %d\n",
                     s.residue, s.type, s.value, s.residual, s.g, s.critical, s.n);
    }
    std::fprintf(out, "%zu coupling%s removed\n", o.test.removed.size(),
                 o.test.removed.size() == 1 ? "" : "s");
    if (!o.fit) return;
    heading("SVD without the outliers", out);
    print_fitted(*o.fit, opt, pr_eigen, out);
}

// Prints three parts: a line per domain, a line per pair of domains, and the predictions from one
// domain's tensor for the others.
void print_domains(const SetAnalysis& a, std::FILE* out) {
    heading("Domains", out);
    std::fprintf(out,
                 "domain        residues              couplings  Da(NH) [Hz]      R     alpha    "
                 "beta   gamma      Q\n");
    for (const DomainFit& d : a.domains) {
        // The line is left open here and ended by one of the two branches below.
        std::fprintf(out, "%-12s  %-20s  %9d", d.name.c_str(), ranges_text(d.ranges).c_str(),
                     d.svd_couplings);
        // The message takes the place of the tensor columns and ends the line; d.fit must not be
        // read past this point without a value.
        if (!d.fit) {
            std::fprintf(out, "  (fewer than %d: no fit)\n", min_svd_couplings);
            continue;
        }
        const TensorAnalysis& t = d.fit->tensor;
        const auto& st = d.fit->comparison.statistics;
        // A fit can lack statistics, and Q then prints as nan. The angles shown are the first
        // entries of their lists.
        std::fprintf(out, "  %11.1f  %6.3f  %7.2f  %6.2f  %6.2f  %5.2f\n", t.da_nh_hz, t.r,
                     t.alphalist[0], t.betalist[0], t.gammalist[0],
                     st ? st->q_factor : std::nan(""));
    }
    // A pair holds indices into a.domains, so the list must keep its order after the pairs are
    // made.
    for (const TensorPair& p : a.domain_pairs) {
        const std::string& first = a.domains[static_cast<size_t>(p.first)].name;
        const std::string& second = a.domains[static_cast<size_t>(p.second)].name;
        const TensorAgreement& g = p.agreement;
        // The ratios are second over first, which is why the names appear in reverse order before
        // them.
        std::fprintf(
            out,
            "%s - %s: five-dimensional cosine %.3f (%.1f [deg]), frames turned by %.1f "
            "[deg], axes z %.1f y %.1f x %.1f [deg]; %s over %s: Da %.3f, degree of order %.3f\n",
            first.c_str(), second.c_str(), g.cosine, g.angle_deg, g.frame_deg, g.axis_deg[0],
            g.axis_deg[1], g.axis_deg[2], second.c_str(), first.c_str(), g.da_ratio, g.gdo_ratio);
    }
    if (!a.predicted_from) return;
    const DomainPrediction& p = *a.predicted_from;
    std::fprintf(out, "couplings of the other domains predicted from the tensor of %s:\n",
                 a.domains[static_cast<size_t>(p.from)].name.c_str());
    // p.domains and p.comparisons run in parallel: entry k of one belongs to entry k of the other.
    for (size_t k = 0; k < p.domains.size(); ++k) {
        const Comparison& c = p.comparisons[k];
        std::fprintf(out, "%-12s  ", a.domains[static_cast<size_t>(p.domains[k])].name.c_str());
        if (c.statistics)
            std::fprintf(out, "rmsd: %.2f [Hz]   corr r = %.2f   Q = %.2f   (%d couplings)\n",
                         static_cast<double>(c.statistics->rmsd),
                         static_cast<double>(c.statistics->r), c.statistics->q_factor,
                         c.n_statistics());
        else
            std::fprintf(out, "%d measured coupling%s: no statistics\n", c.n_statistics(),
                         c.n_statistics() == 1 ? "" : "s");
    }
}

}  // namespace

// Each part is tested on its own, so any mix of results prints in this fixed order, and an
// analysis with none of them prints nothing.
void print_set_analysis(const SetAnalysis& a, const TextOptions& o, int pr_eigen, std::FILE* out) {
    if (a.free_q) {
        heading("Cross-validation", out);
        std::fprintf(out,
                     "free Q = %.2f   (%d-fold, seed %llu: each of %d couplings predicted by a fit "
                     "to the other folds)\n",
                     a.free_q->q, a.free_q->folds, static_cast<unsigned long long>(a.free_q->seed),
                     a.free_q->n);
    }
    // Needs the option as well as the result; the other parts depend on the result alone.
    if (o.compare_tensors && a.predicted_vs_fit) {
        heading("Predicted and fitted tensor", out);
        print_agreement(*a.predicted_vs_fit, "fitted over predicted", out);
    }
    if (a.outliers) print_outliers(*a.outliers, o, pr_eigen, out);
    if (a.fixed) {
        heading("Fit with Da(NH) and R fixed", out);
        std::fprintf(out, "Da(NH) = %.1f [Hz] and R = %.3f given: the orientation fitted\n",
                     a.fixed->da_nh_hz, a.fixed->r);
        print_tensor(a.fixed->tensor, pr_eigen, a.fixed->fit.saupe, out);
        print_comparison(a.fixed->comparison, o, out);
    }
    if (a.given) {
        heading("Given tensor", out);
        std::fprintf(out, "%s\n", a.given->source.c_str());
        print_tensor(a.given->tensor, pr_eigen, a.given->saupe, out);
        print_comparison(a.given->comparison, o, out);
    }
    if (!a.domains.empty()) print_domains(a, out);
}

// Prints the media after the first, each with its own sections, then the table of pairs.
void print_further_media(const RunResult& r, const TextOptions& o, std::FILE* out) {
    const int pr_eigen = r.settings.pr_eigen;
    for (size_t k = 0; k < r.more_media.size(); ++k) {
        const MediumResult& m = r.more_media[k];
        // The first medium is not in more_media, so entry 0 is headed "Medium 2".
        heading("Medium " + std::to_string(k + 2) + ": " + m.file, out);
        if (m.comparison) print_comparison(*m.comparison, o, out);
        // The heading goes out here because print_fitted starts straight with the fit.
        if (m.svd) {
            print_svd_heading(out);
            print_fitted(*m.svd, o, pr_eigen, out);
            if (m.svd->uncertainty)
                std::fputs(uncertainty_section(*m.svd->uncertainty).c_str(), out);
        }
        print_set_analysis(m.analysis, o, pr_eigen, out);
    }
    heading("Angles between the media's fitted tensors", out);
    std::fprintf(out,
                 "media     cosine   angle    z [deg]  y [deg]  x [deg]  frame [deg]   Da ratio  "
                 "GDO ratio\n");
    // The indices count from 0 and the printed numbers from 1, so the pair 0 and 1 shows as "1 -
    // 2", in step with the headings above.
    for (const TensorPair& p : r.media_pairs) {
        const TensorAgreement& g = p.agreement;
        std::fprintf(out, "%d - %-3d  %7.3f  %6.1f  %8.1f %8.1f %8.1f  %11.1f  %9.3f  %9.3f\n",
                     p.first + 1, p.second + 1, g.cosine, g.angle_deg, g.axis_deg[0], g.axis_deg[1],
                     g.axis_deg[2], g.frame_deg, g.da_ratio, g.gdo_ratio);
    }
}

}  // namespace kavo

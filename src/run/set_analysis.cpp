/*
 * Runs the further analyses on one set of couplings and gathers them in a SetAnalysis.
 * analyse_coupling_set drives the work: agreement of the prediction with the fit, a given tensor,
 * free Q, outlier removal, a fit of fixed magnitude and finally the domains. It takes the plain
 * SVD fit ready-made, and steps that need that fit are skipped when it is absent. Outlier removal
 * and the domains instead cut the couplings down to a subset and refit it through
 * fit_coupling_records. Coupling records count from 1, so each per-record vector has an unused
 * element 0.
 */
#include "run/set_analysis.h"

#include <algorithm>
#include <utility>

#include "analysis/tensor_analysis.h"
#include "core/error.h"
#include "input/listed_support.h"  // printable

namespace kavo {

namespace {

// The chain of each coupling record: that of the first atom of its residue
// number, where the bond vectors look first.
std::vector<char> record_chains(const Couplings& couplings, const Atoms& structure) {
    // A record whose residue number no atom has keeps the blank chain.
    std::vector<char> chains(couplings.residue.size(), ' ');
    for (int i = 1; i <= couplings.n(); ++i)
        for (int j = 1; j <= structure.n(); ++j)
            if (structure.res_nr[j] == couplings.residue[i]) {
                chains[static_cast<size_t>(i)] = structure.chain[j];
                break;
            }
    return chains;
}

// Copies the records whose flag is set, in their order. `keep` is indexed by record number, so it
// needs n + 1 elements. The copies are renumbered from 1, so record numbers of the full set do not
// apply to the result.
Couplings records_where(const Couplings& couplings, const std::vector<char>& keep) {
    Couplings out;
    for (int i = 1; i <= couplings.n(); ++i)
        if (keep[static_cast<size_t>(i)]) out.append(couplings, i);
    return out;
}

// `parameters` is how many values were fitted to these same couplings: 5 for a free order tensor,
// 3 when only the orientation was fitted, 0 for a tensor that came from elsewhere.
Comparison compared(const Saupe& saupe, const TensorAnalysis& tensor, const Couplings& couplings,
                    int parameters) {
    Comparison c = compare_couplings(saupe, couplings);
    add_more_statistics(c, couplings, tensor, parameters);
    return c;
}

std::string domain_label(const DomainRequest& d) {
    return "--domain=" + d.name + ":" + ranges_text(d.ranges);
}

// Fits each domain on its own couplings, compares the fitted domains pairwise and, with
// predict_from, tests one domain's tensor on the couplings of the others. A domain with too few
// couplings stays in the list without a fit, so positions in a.domains match the order of the
// request.
void fit_domains(const FitRequest& request, const Couplings& couplings, const Atoms& structure,
                 const EffectiveSettings& settings, bool notes, Diagnostics& diagnostics,
                 SetAnalysis& a) {
    if (request.domains.empty()) return;
    const std::vector<char> chains = record_chains(couplings, structure);
    for (const DomainRequest& d : request.domains) {
        // The flags start afresh for each domain, so a coupling may belong to several domains or
        // to none.
        std::vector<char> keep(couplings.residue.size(), 0);
        for (int i = 1; i <= couplings.n(); ++i)
            keep[static_cast<size_t>(i)] =
                in_ranges(d.ranges, {chains[static_cast<size_t>(i)], couplings.residue[i]});
        DomainFit f;
        f.name = d.name;
        f.ranges = d.ranges;
        f.couplings = records_where(couplings, keep);
        // The call also sets f.svd_couplings, even when it returns no fit; the note below reports
        // that count.
        f.fit = fit_coupling_records(f.couplings, settings, f.svd_couplings);
        if (notes && !f.fit)
            diagnostics.note(format("%s: %d measured coupling%s with a bond vector, fewer than the "
                                    "%d a fit needs: the domain has no tensor",
                                    domain_label(d).c_str(), f.svd_couplings,
                                    f.svd_couplings == 1 ? "" : "s", min_svd_couplings),
                             DiagnosticCode::svd_skipped);
        a.domains.push_back(std::move(f));
    }
    // The pointers lead into a.domains, so they are taken only after the last push_back, which
    // could move the elements. A domain without a fit gives a nullptr to keep the indices in step.
    std::vector<const FittedTensor*> fits;
    for (const DomainFit& f : a.domains) fits.push_back(f.fit ? &*f.fit : nullptr);
    a.domain_pairs = tensor_pairs(fits);

    if (request.predict_from.empty()) return;
    int from = -1;
    for (size_t k = 0; k < a.domains.size(); ++k)
        if (a.domains[k].name == request.predict_from) from = static_cast<int>(k);
    if (from < 0)
        fatal_exit("kavo: --predict-from=" + printable(request.predict_from) +
                   " names no --domain of this run\n");
    const DomainFit& source = a.domains[static_cast<size_t>(from)];
    if (!source.fit) return;  // noted above
    DomainPrediction p;
    p.from = from;
    for (size_t k = 0; k < a.domains.size(); ++k) {
        if (static_cast<int>(k) == from) continue;
        p.domains.push_back(static_cast<int>(k));
        p.comparisons.push_back(
            compared(source.fit->fit.saupe, source.fit->tensor, a.domains[k].couplings, 0));
    }
    a.predicted_from = std::move(p);
}

// Tests the couplings of the existing fit for outliers, then refits what is left. `svd` must have
// been made from these same `couplings`, since the record numbers in its input index them here.
void remove_outliers(double alpha, const Couplings& couplings, const EffectiveSettings& settings,
                     const FittedTensor& svd, const std::string& file, bool notes,
                     Diagnostics& diagnostics, SetAnalysis& a) {
    OutlierRefit o;
    o.test = grubbs_outliers(svd.input, alpha);
    // The test sees only the fit's input, so residue, type and value are filled in here from the
    // full records, before the subset renumbers them.
    for (OutlierStep& s : o.test.removed) {
        s.residue = couplings.residue[static_cast<size_t>(s.record)];
        s.type = couplings.dcmax[static_cast<size_t>(s.record)];
        s.value = couplings.dc[static_cast<size_t>(s.record)];
    }
    // Everything is kept except what the test removed, so couplings that never entered the fit
    // stay in the reduced set too.
    std::vector<char> keep(couplings.residue.size(), 1);
    keep[0] = 0;
    for (const OutlierStep& s : o.test.removed)
        if (s.record > 0) keep[static_cast<size_t>(s.record)] = 0;
    o.couplings = records_where(couplings, keep);
    o.fit = fit_coupling_records(o.couplings, settings, o.svd_couplings);
    if (notes && o.test.stopped_at_minimum)
        diagnostics.note(format("%s: Grubbs' test stops at %d couplings, the fewest a fit takes, "
                                "with a coupling still beyond its critical value",
                                file.c_str(), static_cast<int>(o.test.kept.size())),
                         DiagnosticCode::outliers_stopped, DiagnosticSubject::at(file));
    a.outliers = std::move(o);
}

}  // namespace

// Writes ranges as comma-separated text, with the chain only where one is set and a single number
// for a one-residue range: chain A 5 to 20 followed by residue 30 without a chain gives
// "A:5-20,30".
std::string ranges_text(const std::vector<ResidueRange>& ranges) {
    std::string out;
    for (const ResidueRange& r : ranges) {
        if (!out.empty()) out += ",";
        if (r.chain != 0) {
            out.push_back(r.chain);
            out.push_back(':');
        }
        out += std::to_string(r.first);
        if (r.last != r.first) {
            out.push_back('-');
            out += std::to_string(r.last);
        }
    }
    return out;
}

// Returns nothing when fewer than min_svd_couplings are usable; `count` is set either way, so
// callers can report it.
std::optional<FittedTensor> fit_coupling_records(const Couplings& couplings,
                                                 const EffectiveSettings& settings, int& count) {
    SvdInput in;
    count = setup_svd(couplings, settings, in);
    if (count < min_svd_couplings) return std::nullopt;
    FittedTensor f;
    // The fit has to read `in` before the next line moves it into the result.
    f.fit = svd_fit(in);
    f.input = std::move(in);
    f.tensor = analyse_tensor(f.fit.saupe);
    f.comparison = compared(f.fit.saupe, f.tensor, couplings, 5);
    return f;
}

// Pairs keep the positions in `fits`, and missing fits are passed over: with three entries of
// which the second is nullptr, the only pair is (0, 2).
std::vector<TensorPair> tensor_pairs(const std::vector<const FittedTensor*>& fits) {
    std::vector<TensorPair> pairs;
    for (size_t i = 0; i < fits.size(); ++i)
        for (size_t j = i + 1; j < fits.size(); ++j)
            if (fits[i] && fits[j])
                pairs.push_back({static_cast<int>(i), static_cast<int>(j),
                                 tensor_agreement(fits[i]->fit.saupe, fits[i]->tensor,
                                                  fits[j]->fit.saupe, fits[j]->tensor)});
    return pairs;
}

// `predicted` and `predicted_tensor` may be nullptr, which leaves out the agreement with the fit.
// `svd` must be the fit of `couplings`. `notes` silences messages only; the results are the same
// without it.
SetAnalysis analyse_coupling_set(const FitRequest& request, const Couplings& couplings,
                                 const Atoms& structure, const EffectiveSettings& settings,
                                 const Saupe* predicted, const TensorAnalysis* predicted_tensor,
                                 const std::optional<FittedTensor>& svd, const std::string& file,
                                 bool notes, Diagnostics& diagnostics) {
    SetAnalysis a;
    if (predicted && predicted_tensor && svd)
        a.predicted_vs_fit =
            tensor_agreement(*predicted, *predicted_tensor, svd->fit.saupe, svd->tensor);
    if (request.given) {
        GivenTensor g;
        g.source = request.given->source;
        g.saupe = request.given->saupe;
        g.tensor = analyse_tensor(g.saupe);
        // The given tensor needs no SVD fit, so it is compared even when the couplings are too few
        // for one.
        g.comparison = compared(g.saupe, g.tensor, couplings, 0);
        a.given = std::move(g);
    }
    // One note covers all three requests that depend on the fit, so each step below can skip
    // silently when there is none.
    const bool wants_fit =
        request.free_q_folds > 0 || request.outlier_alpha || request.fixed_da_nh_hz;
    if (wants_fit && !svd && notes)
        diagnostics.note(file + ": no SVD fit (fewer than " + std::to_string(min_svd_couplings) +
                             " measured couplings with a bond vector): no free Q, outlier test or "
                             "fit of fixed magnitude",
                         DiagnosticCode::svd_skipped, DiagnosticSubject::at(file));
    if (svd && request.free_q_folds > 0) {
        a.free_q = free_q(svd->input, request.free_q_folds, request.seed);
        if (!a.free_q && notes)
            diagnostics.note(
                format("%s: --free-q=%d: a fold of %d couplings would leave fewer "
                       "than %d to fit: no free Q",
                       file.c_str(), request.free_q_folds, svd->input.count(), min_svd_couplings),
                DiagnosticCode::free_q_skipped, DiagnosticSubject::at(file));
    }
    if (svd && request.outlier_alpha)
        remove_outliers(*request.outlier_alpha, couplings, settings, *svd, file, notes, diagnostics,
                        a);
    // Magnitude and R are held at the requested values, which leaves the three angles of the
    // orientation as fitted parameters, hence the 3 passed to the comparison.
    if (svd && request.fixed_da_nh_hz && request.fixed_r) {
        FixedMagnitudeFit f;
        f.da_nh_hz = *request.fixed_da_nh_hz;
        f.r = *request.fixed_r;
        f.fit = fit_orientation(svd->input, f.da_nh_hz, f.r, svd->fit.saupe);
        f.tensor = analyse_tensor(f.fit.saupe);
        f.comparison = compared(f.fit.saupe, f.tensor, couplings, 3);
        a.fixed = std::move(f);
    }
    // Domains make their own fits and do not depend on `svd`. An unknown predict_from name ends
    // the run here, after the steps above have already left their notes.
    fit_domains(request, couplings, structure, settings, notes, diagnostics, a);
    return a;
}

}  // namespace kavo

/*
 * Runs the models of an ensemble under the same settings, reduces them to sums, and turns the sums
 * into averages and one fitted tensor. run_ensemble leads the way: run_members fills the members
 * in parallel, add_member sums them in order, and average_ensemble divides and fits. The averages
 * need nothing but the sums, so add_sums can join partial sums before that last step. The
 * per-coupling vectors share the index of the coupling record, whose slot 0 is unused. Summing in
 * member order, not in order of finishing, keeps the floating-point results independent of the
 * threads.
 */
#include "run/ensemble.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "core/constants.h"
#include "core/parallel.h"
#include "run/settings_rules.h"
#include "run/stage_notes.h"

namespace kavo {

namespace {

// The record is taken by value, so the flags of the caller's own couplings, such as
// sums.first_couplings, stay as they were.
Couplings with_vectors(Couplings c, const std::vector<char>& mask) {
    c.has_vector = mask;
    return c;
}

// The design row of each measured coupling with a vector, by record.
void add_design_rows(const RunResult& member, std::vector<std::array<double, 5>>& design) {
    SvdInput in;
    setup_svd(member.couplings, member.settings, in);
    const std::vector<double> rows = design_matrix(in);
    const auto m = static_cast<size_t>(in.count());
    const Couplings& c = member.couplings;
    size_t row = 0;
    for (int i = 1; i <= c.n(); ++i) {
        // This test and this order have to match the ones by which setup_svd picks its couplings,
        // because `row` moves on by one for each coupling that passes. A mismatch would add rows
        // to the wrong couplings.
        if (!(c.dc[i] < not_measured) || !c.has_vector[i]) continue;
        // The matrix is stored column by column: with m = 10, the value k = 3 of row 2 is at 2 +
        // 10 * 3 = 32.
        for (size_t k = 0; k < 5; ++k) design[static_cast<size_t>(i)][k] += rows[row + m * k];
        ++row;
    }
}

// The SVD fit of one tensor to the design rows averaged over the members.
void fit_ensemble(const EnsembleSums& sums, const std::vector<char>& mask, RunResult& e) {
    const double n = static_cast<double>(sums.members);
    SvdInput in;
    // The first member's vectors serve only to set the input up; its design is replaced by the
    // averaged rows further down.
    setup_svd(with_vectors(sums.first_couplings, mask), e.settings, in);
    const auto m = static_cast<size_t>(in.count());
    std::vector<double> design(m * 5);
    size_t row = 0;
    const Couplings& c = e.couplings;
    for (int i = 1; i <= c.n(); ++i) {
        if (!(c.dc[i] < not_measured) || !c.has_vector[i]) continue;
        for (size_t k = 0; k < 5; ++k) design[row + m * k] = sums.design[static_cast<size_t>(i)][k];
        ++row;
    }
    // Dividing by the number of members is right because the mask leaves only couplings with a
    // vector in every member, so each sum here has exactly n terms.
    for (double& a : design) a /= n;
    // The input carries the averaged rows, so that whatever refits it (the
    // replicas of the uncertainty) fits what this fit fitted.
    in.design = design_rows(design, in.count());

    e.svd.emplace();
    FittedTensor& f = *e.svd;
    // svd_fit takes the matrix over, which is why the rows kept in the input are copied from it
    // first.
    f.fit = svd_fit(in, std::move(design));
    f.input = std::move(in);
    f.tensor = analyse_tensor(f.fit.saupe);
    f.comparison = under_averaged_products(sums, e.couplings, f.fit.saupe);
    compare_statistics(f.comparison);
}

// Each model's own run, side by side; a model's fatal condition is thrown
// after the models before it were passed to the observer.
void run_members(const RunInput& base, std::vector<EnsembleModel> models, EnsembleResult& r,
                 EnsembleObserver* observer, Progress* progress) {
    const size_t n = models.size();
    r.members.resize(n);
    std::vector<std::exception_ptr> errors(n);
    // Models side by side, each simulation on one thread; one model alone
    // keeps the threads for its simulation.
    ThreadPool pool(n > 1 ? base.threads : 1, base.cancel);
    const int model_threads = n > 1 ? 1 : base.threads;
    pool.for_each(n, 1, [&](size_t i, int) {
        RunInput in = member_input(base, model_threads);
        // The atoms are moved out of the model, so `models` holds none of them once the runs are
        // done.
        in.atoms = std::move(models[i].atoms);
        EnsembleMember& m = r.members[i];
        m.number = models[i].number;
        try {
            m.result = run_prediction(in, m.diagnostics);
        } catch (...) {
            // The exception waits in the model's own slot, so the first failing model in model
            // order decides what is thrown, whichever thread failed first.
            errors[i] = std::current_exception();
        }
        if (progress) progress->step();
    });
    // The bar leaves the line before the observer writes.
    if (progress) progress->clear_line();
    for (size_t i = 0; i < n; ++i) {
        // A failing model is passed on as well, with the messages it emitted and a result left at
        // its defaults, before its exception is thrown.
        if (observer) observer->model_done(r.members[i]);
        if (errors[i]) std::rethrow_exception(errors[i]);
    }
}

// The mean of the members' own predictions under one tensor, each rounded
// as predicted: the fit's comparison of an ensemble whose members are held.
Comparison members_under(const std::vector<EnsembleMember>& members, const Couplings& masked,
                         const Saupe& saupe) {
    std::vector<double> sum(static_cast<size_t>(masked.n()) + 1, 0.0);
    for (const EnsembleMember& m : members) {
        const Comparison own = predict_couplings(saupe, m.result.couplings);
        // The rows count from 0 and the record from 1, so rows[0] is added to sum[1].
        for (size_t i = 0; i < own.rows.size(); ++i)
            sum[i + 1] += static_cast<double>(own.rows[i].predicted);
    }
    const double n = static_cast<double>(members.size());
    Comparison c = comparison_rows(masked, [&](int i) { return static_cast<float>(sum[i] / n); });
    compare_statistics(c);
    return c;
}

}  // namespace

// Fields that aren't copied keep their defaults, among them the atoms, which the caller fills in,
// the uncertainty request and the further media. A new field of RunInput reaches the members only
// when it is copied here.
RunInput member_input(const RunInput& base, int threads) {
    RunInput in;
    in.settings = base.settings;
    in.couplings = base.couplings;
    in.couplings_file = base.couplings_file;
    in.flipped_15n = base.flipped_15n;
    in.notes = false;  // noted once for the ensemble
    in.lists = base.lists;
    in.threads = threads;
    in.cancel = base.cancel;
    in.prepare = base.prepare;
    return in;
}

// A coupling is linear in its dipolar products, so averaging the products first gives the mean of
// the members' predictions under this one tensor. The statistics are left to the caller.
Comparison under_averaged_products(const EnsembleSums& sums, const Couplings& masked,
                                   const Saupe& saupe) {
    const double n = static_cast<double>(sums.members);
    return comparison_rows(masked, [&](int i) {
        DipolarProducts mean = sums.products[static_cast<size_t>(i)];
        for (double& p : mean) p /= n;
        return coupling_from_products(mean, masked.dcmax[i], saupe);
    });
}

void add_member(EnsembleSums& sums, const RunResult& member) {
    const Couplings& c = member.couplings;
    const bool with_couplings = member.comparison.has_value();
    // The first member sets the size of the per-coupling vectors, so whether the ensemble has
    // couplings is decided here.
    if (sums.members == 0) {
        sums.first_counts = member.counts;
        if (with_couplings) {
            sums.first_couplings = c;
            const size_t size = c.has_vector.size();
            sums.in_every = c.has_vector;
            sums.predicted.assign(size, 0.0);
            sums.products.assign(size, DipolarProducts{});
            sums.design.assign(size, std::array<double, 5>{});
        }
    } else {
        // A flag can only go from set to clear: one member without the vector takes the coupling
        // out for good. An index beyond the member's record counts as missing.
        for (size_t i = 0; i < sums.in_every.size(); ++i)
            sums.in_every[i] = sums.in_every[i] && i < c.has_vector.size() && c.has_vector[i];
    }
    ++sums.members;
    sums.atoms_read += member.counts.atoms_read;
    for (size_t j = 0; j < sums.saupe.size(); ++j) sums.saupe[j] += member.saupe[j];
    // A member without a comparison still counts in the order vector, the atoms and the number of
    // members.
    if (!with_couplings) return;
    // Slot 0 of the coupling record is unused: row i is coupling i + 1.
    const std::vector<ComparisonRow>& rows = member.comparison->rows;
    for (size_t i = 0; i < rows.size() && i + 1 < sums.predicted.size(); ++i)
        sums.predicted[i + 1] += static_cast<double>(rows[i].predicted);
    for (int i = 1; i <= c.n() && static_cast<size_t>(i) < sums.products.size(); ++i) {
        // A coupling with a vector in some members only ends up with a partial sum, which in_every
        // keeps out of the averages.
        if (!c.has_vector[i]) continue;
        const DipolarProducts p = dipolar_products(c.coor_x[i], c.coor_y[i], c.coor_z[i]);
        for (size_t k = 0; k < p.size(); ++k) sums.products[static_cast<size_t>(i)][k] += p[k];
    }
    add_design_rows(member, sums.design);
}

// Into empty sums the later ones are copied whole, first member included. Otherwise the first
// counts and couplings of `sums` stand, so the parts have to be added in their order along the
// ensemble.
void add_sums(EnsembleSums& sums, const EnsembleSums& later) {
    if (later.members == 0) return;
    if (sums.members == 0) {
        sums = later;
        return;
    }
    sums.members += later.members;
    sums.atoms_read += later.atoms_read;
    for (size_t j = 0; j < sums.saupe.size(); ++j) sums.saupe[j] += later.saupe[j];
    // When one part has no couplings the common length is 0, and average_ensemble then makes no
    // coupling sections.
    const size_t n = std::min(sums.in_every.size(), later.in_every.size());
    sums.in_every.resize(n);
    for (size_t i = 0; i < n; ++i) {
        sums.in_every[i] = sums.in_every[i] && later.in_every[i];
        sums.predicted[i] += later.predicted[i];
        for (size_t k = 0; k < 5; ++k) {
            sums.products[i][k] += later.products[i][k];
            sums.design[i][k] += later.design[i][k];
        }
    }
}

EnsembleAverages average_ensemble(const EnsembleSums& sums, const RunInput& base,
                                  const Atoms* first_atoms, Diagnostics& diagnostics) {
    EnsembleAverages out;
    RunResult& e = out.ensemble;
    const double n = static_cast<double>(sums.members);
    e.given = base.settings;
    e.settings = effective_settings(base.settings);
    // The sampling of the first member, the atoms of all.
    e.counts = sums.first_counts;
    e.counts.atoms_read = static_cast<int>(sums.atoms_read);
    for (size_t j = 0; j < e.saupe.size(); ++j) e.saupe[j] = sums.saupe[j] / n;
    e.tensor = analyse_tensor(e.saupe);
    // Without couplings only the settings, the counts, the order matrix and its tensor are filled
    // in.
    if (!base.couplings || sums.in_every.empty()) return out;

    const std::vector<char>& mask = sums.in_every;
    e.couplings = with_vectors(sums.first_couplings, mask);
    if (base.notes && first_atoms)
        note_couplings_without_residue(base.couplings_file, e.couplings, *first_atoms, diagnostics);
    e.comparison = comparison_rows(e.couplings, [&](int i) {
        return static_cast<float>(sums.predicted[static_cast<size_t>(i)] / n);
    });
    compare_statistics(*e.comparison);
    out.under_mean_tensor = under_averaged_products(sums, e.couplings, e.saupe);
    compare_statistics(*out.under_mean_tensor);

    // This input is used for its count alone; fit_ensemble builds its own with the averaged rows.
    SvdInput counted;
    e.svd_couplings = setup_svd(e.couplings, e.settings, counted);
    if (base.notes) note_svd_skipped(e.svd_couplings, diagnostics);
    if (e.svd_couplings >= min_svd_couplings) fit_ensemble(sums, mask, e);
    if (e.svd && base.uncertainty.replicas > 0) {
        ThreadPool pool(base.threads, base.cancel);
        e.svd->uncertainty =
            fitted_uncertainty(*e.svd, e.couplings, base.uncertainty, &pool, base.progress);
    }
    return out;
}

EnsembleResult run_ensemble(const RunInput& base, std::vector<EnsembleModel> models,
                            Diagnostics& diagnostics, EnsembleObserver* observer,
                            Progress* progress) {
    EnsembleResult r;
    // The couplings' note names the residues missing from the first model.
    const Atoms first_atoms = base.couplings && !models.empty() ? models.front().atoms : Atoms{};
    run_members(base, std::move(models), r, observer, progress);
    if (!r.members.empty()) {
        EnsembleSums sums;
        for (const EnsembleMember& m : r.members) add_member(sums, m.result);
        r.ensemble = average_ensemble(sums, base, &first_atoms, diagnostics).ensemble;
        // With the members at hand, the fit's comparison is the mean of their
        // own predictions under the fitted tensor, each rounded as predicted.
        if (r.ensemble.svd) {
            // Only the comparison is replaced; the fitted tensor, its input and its uncertainty
            // stay as average_ensemble made them.
            FittedTensor& f = *r.ensemble.svd;
            f.comparison = members_under(r.members, r.ensemble.couplings, f.fit.saupe);
        }
    }
    // With no models at all the observer is still called, with the ensemble at its defaults.
    if (observer) observer->ensemble_done(r);
    if (base.notes)
        note_no_uncertainty(base.uncertainty.replicas, r.ensemble.svd.has_value(), diagnostics);
    return r;
}

}  // namespace kavo

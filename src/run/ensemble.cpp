#include "run/ensemble.h"

#include <exception>
#include <utility>

#include "core/parallel.h"
#include "run/stage_notes.h"

namespace kavo {

namespace {

// Couplings with a bond vector in every model.
std::vector<char> in_every_model(const std::vector<EnsembleMember>& members) {
    std::vector<char> all = members.front().result.couplings.has_vector;
    for (const EnsembleMember& m : members) {
        const std::vector<char>& v = m.result.couplings.has_vector;
        for (size_t i = 0; i < all.size(); ++i) all[i] = all[i] && i < v.size() && v[i];
    }
    return all;
}

Couplings with_vectors(Couplings c, const std::vector<char>& mask) {
    c.has_vector = mask;
    return c;
}

// The SVD fit of one tensor to the design rows averaged over the models.
void fit_ensemble(const std::vector<EnsembleMember>& members, const std::vector<char>& mask,
                  RunResult& e) {
    const double n = static_cast<double>(members.size());
    std::vector<Couplings> per_model;
    std::vector<double> design;
    SvdInput first;
    for (const EnsembleMember& m : members) {
        per_model.push_back(with_vectors(m.result.couplings, mask));
        SvdInput in;
        setup_svd(per_model.back(), e.settings, in);
        const std::vector<double> rows = design_matrix(in);
        if (design.empty()) {
            design = rows;
            first = std::move(in);
        } else {
            for (size_t j = 0; j < design.size(); ++j) design[j] += rows[j];
        }
    }
    for (double& a : design) a /= n;
    // The input carries the averaged rows, so that whatever refits it (the
    // replicas of the uncertainty) fits what this fit fitted.
    first.design = design_rows(design, first.count());

    e.svd.emplace();
    FittedTensor& f = *e.svd;
    f.fit = svd_fit(first, std::move(design));
    f.input = std::move(first);
    f.tensor = analyse_tensor(f.fit.saupe);
    std::vector<Comparison> predicted;
    for (const Couplings& c : per_model) predicted.push_back(predict_couplings(f.fit.saupe, c));
    f.comparison = mean_comparison(predicted, mask);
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
        RunInput in;
        in.settings = base.settings;
        in.atoms = std::move(models[i].atoms);
        in.couplings = base.couplings;
        in.couplings_file = base.couplings_file;
        in.flipped_15n = base.flipped_15n;
        in.notes = false;  // noted once for the ensemble
        in.lists = base.lists;
        in.threads = model_threads;
        in.cancel = base.cancel;
        in.prepare = base.prepare;
        EnsembleMember& m = r.members[i];
        m.number = models[i].number;
        try {
            m.result = run_prediction(in, m.diagnostics);
        } catch (...) {
            errors[i] = std::current_exception();
        }
        if (progress) progress->step();
    });
    // The bar leaves the line before the observer writes.
    if (progress) progress->clear_line();
    for (size_t i = 0; i < n; ++i) {
        if (observer) observer->model_done(r.members[i]);
        if (errors[i]) std::rethrow_exception(errors[i]);
    }
}

// The ensemble's sections from its members' results.
void sum_up(const RunInput& base, const Atoms& first_atoms, Diagnostics& diagnostics,
            EnsembleResult& r) {
    RunResult& e = r.ensemble;
    e.given = base.settings;
    e.settings = r.members.front().result.settings;
    // The sampling of the first model, the atoms of all.
    e.counts = r.members.front().result.counts;
    e.counts.atoms_read = 0;
    for (const EnsembleMember& m : r.members) e.counts.atoms_read += m.result.counts.atoms_read;
    e.saupe = mean_saupe(r.members);
    e.tensor = analyse_tensor(e.saupe);
    if (!base.couplings) return;

    const std::vector<char> mask = in_every_model(r.members);
    e.couplings = with_vectors(r.members.front().result.couplings, mask);
    if (base.notes)
        note_couplings_without_residue(base.couplings_file, e.couplings, first_atoms, diagnostics);
    std::vector<Comparison> predicted;
    for (const EnsembleMember& m : r.members) predicted.push_back(*m.result.comparison);
    e.comparison = mean_comparison(predicted, mask);
    compare_statistics(*e.comparison);

    SvdInput counted;
    e.svd_couplings = setup_svd(e.couplings, e.settings, counted);
    if (base.notes) note_svd_skipped(e.svd_couplings, diagnostics);
    if (e.svd_couplings >= min_svd_couplings) fit_ensemble(r.members, mask, e);
    if (e.svd && base.uncertainty.replicas > 0) {
        ThreadPool pool(base.threads, base.cancel);
        e.svd->uncertainty =
            fitted_uncertainty(*e.svd, e.couplings, base.uncertainty, &pool, base.progress);
    }
}

}  // namespace

Saupe mean_saupe(const std::vector<EnsembleMember>& members) {
    Saupe sum{};
    for (const EnsembleMember& m : members)
        for (size_t j = 0; j < sum.size(); ++j) sum[j] += m.result.saupe[j];
    for (double& s : sum) s /= static_cast<double>(members.size());
    return sum;
}

Comparison mean_comparison(const std::vector<Comparison>& per_model,
                           const std::vector<char>& in_every_model) {
    Comparison c;
    c.rows = per_model.front().rows;
    const double n = static_cast<double>(per_model.size());
    for (size_t i = 0; i < c.rows.size(); ++i) {
        ComparisonRow& row = c.rows[i];
        // Slot 0 of the coupling record is unused: row i is coupling i + 1.
        row.has_vector = in_every_model[i + 1] != 0;
        double sum = 0.0;
        for (const Comparison& m : per_model) sum += static_cast<double>(m.rows[i].predicted);
        row.predicted = row.has_vector ? static_cast<float>(sum / n) : 0.0f;
    }
    scale_to_nh(c);
    return c;
}

EnsembleResult run_ensemble(const RunInput& base, std::vector<EnsembleModel> models,
                            Diagnostics& diagnostics, EnsembleObserver* observer,
                            Progress* progress) {
    EnsembleResult r;
    // The couplings' note names the residues missing from the first model.
    const Atoms first_atoms = base.couplings && !models.empty() ? models.front().atoms : Atoms{};
    run_members(base, std::move(models), r, observer, progress);
    if (!r.members.empty()) sum_up(base, first_atoms, diagnostics, r);
    if (observer) observer->ensemble_done(r);
    if (base.notes)
        note_no_uncertainty(base.uncertainty.replicas, r.ensemble.svd.has_value(), diagnostics);
    return r;
}

}  // namespace kavo

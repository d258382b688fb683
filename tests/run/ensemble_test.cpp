// Ensembles: the averages against the models' own runs, the one-model and
// repeated-model cases, and couplings whose vector one model lacks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/file.h"
#include "input/dc_reader.h"
#include "input/name_tables.h"
#include "input/parameter_file.h"
#include "input/structure_reader.h"
#include "run/ensemble.h"
#include "run/run.h"

namespace kavo {
namespace {

std::string source(const std::string& path) { return std::string(KAVO_SOURCE_DIR) + "/" + path; }

// Everything a run needs except the atoms, which plain_run and run_ensemble supply for each model.
// The couplings are optional in RunInput, so emplace has to create them before the reader fills
// them through the reference.
RunInput base_input() {
    RunInput in;
    Diagnostics ignored;
    FilePtr params = DateiOeffnen(source("examples/bicelle.params"), "r");
    read_parameter_file(params.get(), in.settings, ignored);
    FilePtr dc = DateiOeffnen(source("examples/2MJB.tensor501.Nflip.kavo-dc"), "r");
    in.couplings.emplace();
    reading_DCfile(dc.get(), *in.couplings);
    in.threads = 4;
    return in;
}

// The number both selects the model to read from the file and labels the ensemble member, so
// results can be matched to their model.
EnsembleModel model_of_2mjb(int number) {
    EnsembleModel m;
    m.number = number;
    StructureSelection s;
    s.model = number;
    StructureSummary summary;
    Diagnostics ignored;
    read_structure(source("tests/data/structures/2MJB.pdb.gz"), s, m.atoms, summary, ignored);
    return m;
}

// The reference for the ensemble tests: one model predicted alone, on a copy of the base input, so
// that no run changes the input of the next.
RunResult plain_run(const RunInput& base, const Atoms& atoms) {
    RunInput in = base;
    in.atoms = atoms;
    Diagnostics ignored;
    return run_prediction(in, ignored);
}

TEST(Ensemble, AveragesAreTheMeansOfTheModelsOwnRuns) {
    const RunInput base = base_input();
    std::vector<EnsembleModel> models = {model_of_2mjb(1), model_of_2mjb(4), model_of_2mjb(17)};
    std::vector<RunResult> own;
    for (const auto& m : models) own.push_back(plain_run(base, m.atoms));
    Diagnostics notes;
    const EnsembleResult r = run_ensemble(base, models, notes);
    ASSERT_EQ(r.members.size(), 3u);

    for (size_t k = 0; k < 3; ++k) {
        EXPECT_EQ(r.members[k].number, models[k].number);
        // Exact equality: being part of an ensemble must not change any bit of a member's tensor.
        EXPECT_EQ(r.members[k].result.saupe, own[k].saupe) << k;
        EXPECT_EQ(r.members[k].result.tensor.da, own[k].tensor.da) << k;
    }
    for (size_t j = 0; j < 5; ++j)
        EXPECT_DOUBLE_EQ(r.ensemble.saupe[j],
                         (own[0].saupe[j] + own[1].saupe[j] + own[2].saupe[j]) / 3.0)
            << j;

    const Comparison& c = *r.ensemble.comparison;
    ASSERT_EQ(c.rows.size(), own[0].comparison->rows.size());
    int averaged = 0;
    for (size_t i = 0; i < c.rows.size(); ++i) {
        // A coupling counts for the ensemble only if each model has its vector. The mean is
        // compared for those rows alone, since a sum over fewer models divided by 3 would not be a
        // mean.
        bool everywhere = true;
        double sum = 0.0;
        for (const auto& o : own) {
            everywhere = everywhere && o.comparison->rows[i].has_vector;
            sum += o.comparison->rows[i].predicted;
        }
        EXPECT_EQ(c.rows[i].has_vector, everywhere) << i;
        if (!everywhere) continue;
        ++averaged;
        EXPECT_NEAR(c.rows[i].predicted, sum / 3.0, 1e-4) << i;
        EXPECT_EQ(c.rows[i].value, own[0].comparison->rows[i].value);
    }
    // Guards against an empty check: if nearly all rows were skipped above, the loop would pass
    // without having tested anything.
    EXPECT_GT(averaged, 250);
    ASSERT_TRUE(c.statistics);
    EXPECT_EQ(c.n_statistics(), averaged);
    // The ensemble average fits the couplings better than its worst model.
    double worst = 0.0;
    for (const auto& o : own) worst = std::max(worst, o.comparison->statistics->q_factor);
    EXPECT_LT(c.statistics->q_factor, worst);

    // The fitted tensor reproduces the averaged design rows: its prediction
    // for each coupling is the mean of the models' predictions with it.
    ASSERT_TRUE(r.ensemble.svd);
    const Saupe& fitted = r.ensemble.svd->fit.saupe;
    const Comparison& fc = r.ensemble.svd->comparison;
    for (size_t i = 0; i < fc.rows.size(); ++i) {
        if (!fc.rows[i].has_vector) continue;
        double sum = 0.0;
        for (const auto& o : own) sum += predict_couplings(fitted, o.couplings).rows[i].predicted;
        EXPECT_NEAR(fc.rows[i].predicted, sum / 3.0, 1e-4) << i;
    }
    EXPECT_EQ(r.ensemble.svd->input.count(), r.ensemble.svd_couplings);

    // Least squares on the averaged rows: the residual is orthogonal to every
    // column (normal equations), rows rebuilt here from each model's vectors.
    const SvdInput& in = r.ensemble.svd->input;
    const size_t m = static_cast<size_t>(in.count());
    // Stored column by column: row i of column k is at i + m * k, so with m = 250, row 3 of column
    // 2 is at 503. The normal equations below index it the same way.
    std::vector<double> avg(m * 5, 0.0);
    for (const auto& o : own) {
        // Each model's own has_vector is replaced by the ensemble's before the rows are set up.
        // Otherwise a model with more vectors would give more rows, and row i would not be the
        // same coupling in each matrix.
        Couplings masked = o.couplings;
        masked.has_vector = r.ensemble.couplings.has_vector;
        SvdInput one;
        setup_svd(masked, o.settings, one);
        ASSERT_EQ(static_cast<size_t>(one.count()), m);
        const std::vector<double> rows = design_matrix(one);
        for (size_t j = 0; j < avg.size(); ++j) avg[j] += rows[j] / 3.0;
    }
    const auto& x = r.ensemble.svd->fit.x;
    double gradient = 0.0, scale = 0.0;
    for (size_t col = 0; col < 5; ++col) {
        double g = 0.0, t = 0.0;
        for (size_t i = 0; i < m; ++i) {
            double ax = 0.0;
            for (size_t k = 0; k < 5; ++k) ax += avg[i + m * k] * x[k];
            // The right-hand side is the coupling divided by its own maximum, the scale on which
            // the design rows are set up.
            const double b = static_cast<double>(in.dc2[i]) / in.dcmax_val[i];
            g += avg[i + m * col] * (ax - b);
            // The sum of absolute terms gives the size the gradient would have without
            // cancellation. The limit of 1e-9 is relative to it, so it does not depend on the
            // units or the number of couplings.
            t += std::fabs(avg[i + m * col] * b);
        }
        gradient = std::max(gradient, std::fabs(g));
        scale = std::max(scale, t);
    }
    EXPECT_LT(gradient, 1e-9 * scale);
}

// The fit's input carries the rows averaged over the models: refitting it
// gives the ensemble's fit, and replicas without noise reproduce that fit
// (no spread, cones of 0), as they would not with one model's bond vectors.
TEST(Ensemble, TheUncertaintyRefitsTheAveragedRows) {
    const RunInput base = base_input();
    Diagnostics notes;
    const EnsembleResult r = run_ensemble(base, {model_of_2mjb(1), model_of_2mjb(9)}, notes);
    ASSERT_TRUE(r.ensemble.svd);
    const FittedTensor& f = *r.ensemble.svd;
    // The design must hold one entry for each coupling, or the refits would not have the averaged
    // rows to work on.
    ASSERT_EQ(f.input.design.size(), static_cast<size_t>(f.input.count()));
    EXPECT_EQ(svd_fit(f.input).saupe, f.fit.saupe);
    // The noise is 0 for each coupling, with 3 replicas and seed 1, so each replica solves the
    // same problem as the fit itself.
    const FitUncertainty u =
        fit_uncertainty(f.input, std::vector<double>(static_cast<size_t>(f.input.count()), 0.0),
                        f.fit.saupe, 3, 1, [](const SvdInput& in) { return svd_fit(in).saupe; });
    EXPECT_EQ(u.monte_carlo.used, 3);
    EXPECT_LT(u.monte_carlo.sd_da_nh_hz, 1e-9);
    EXPECT_LT(u.monte_carlo.sd_r, 1e-9);
    for (double cone : u.monte_carlo.cone_deg) EXPECT_LT(cone, 1e-5);
}

TEST(Ensemble, OneModelAndARepeatedModelGiveThePlainRunsNumbers) {
    const RunInput base = base_input();
    const EnsembleModel m = model_of_2mjb(7);
    const RunResult plain = plain_run(base, m.atoms);
    // Two equal terms average exactly: (a + a) / 2 == a.
    for (size_t copies : {size_t{1}, size_t{2}}) {
        Diagnostics notes;
        // With two copies both members carry the number 7, so equal numbers must be neither merged
        // nor refused.
        const EnsembleResult r = run_ensemble(base, std::vector<EnsembleModel>(copies, m), notes);
        const RunResult& e = r.ensemble;
        EXPECT_EQ(e.saupe, plain.saupe) << copies;
        EXPECT_EQ(e.tensor.da, plain.tensor.da);
        EXPECT_EQ(e.tensor.dr, plain.tensor.dr);
        // These are optional parts of the result; the assertion ends the test before an empty one
        // is dereferenced.
        ASSERT_TRUE(e.comparison && e.svd && plain.svd);
        for (size_t i = 0; i < plain.comparison->rows.size(); ++i) {
            EXPECT_EQ(e.comparison->rows[i].predicted, plain.comparison->rows[i].predicted);
            EXPECT_EQ(e.svd->comparison.rows[i].predicted, plain.svd->comparison.rows[i].predicted);
        }
        EXPECT_EQ(e.comparison->statistics->q_factor, plain.comparison->statistics->q_factor);
        EXPECT_EQ(e.svd->fit.saupe, plain.svd->fit.saupe) << copies;
        EXPECT_EQ(e.svd->fit.out_of_range.size(), plain.svd->fit.out_of_range.size());
        EXPECT_EQ(e.svd->comparison.statistics->r, plain.svd->comparison.statistics->r);
    }
}

TEST(Ensemble, ACouplingWithoutAVectorInOneModelIsLeftOut) {
    const RunInput base = base_input();
    // b starts as a copy of a, so the proton removed below is the only difference between the two
    // structures.
    EnsembleModel a = model_of_2mjb(1), b = a;
    b.number = 2;
    // Model 2 loses the amide proton of residue 2, and with it that N-H vector.
    const int h = find_atom_type_index("H");
    // If the type were unknown, the filter below would not pick out the amide proton.
    ASSERT_NE(h, unknown_index);
    Atoms kept;
    // The atoms are numbered from 1, so the loop runs up to and including n(). The kept ones are
    // pushed into a new list, which closes the gap.
    for (int i = 1; i <= b.atoms.n(); ++i)
        if (!(b.atoms.res_nr[i] == 2 && b.atoms.atom[i] == h))
            kept.push(b.atoms.atom[i], b.atoms.aa[i], b.atoms.atomno[i], b.atoms.res_nr[i],
                      b.atoms.x[i], b.atoms.y[i], b.atoms.z[i]);
    // Exactly one atom must go; with none or several removed, the count of lost couplings would
    // mean something else.
    ASSERT_EQ(kept.n(), b.atoms.n() - 1);
    b.atoms = kept;
    const RunResult plain_a = plain_run(base, a.atoms), plain_b = plain_run(base, b.atoms);
    Diagnostics notes;
    const EnsembleResult r = run_ensemble(base, {a, b}, notes);
    int lost = 0;
    for (size_t i = 0; i < plain_a.comparison->rows.size(); ++i) {
        const bool both =
            plain_a.comparison->rows[i].has_vector && plain_b.comparison->rows[i].has_vector;
        EXPECT_EQ(r.ensemble.comparison->rows[i].has_vector, both) << i;
        // Counts the couplings that model 1 has and the ensemble must drop. If one is lost, the
        // ensemble's fit has to use one coupling fewer than model 1 alone.
        lost += plain_a.comparison->rows[i].has_vector && !both;
    }
    EXPECT_GE(lost, 1);
    EXPECT_EQ(r.ensemble.svd_couplings, plain_a.svd_couplings - lost);
}

TEST(Ensemble, SumsOfPartsAddUpToTheWholesAverages) {
    const RunInput base = base_input();
    std::vector<RunResult> own;
    for (int k : {2, 5, 9, 13, 20}) own.push_back(plain_run(base, model_of_2mjb(k).atoms));
    EnsembleSums whole, first, second;
    for (size_t k = 0; k < own.size(); ++k) {
        add_member(whole, own[k]);
        // Models 2 and 5 go into first, models 9, 13 and 20 into second, and all five into whole.
        // After add_sums, first must stand for the same five models as whole.
        add_member(k < 2 ? first : second, own[k]);
    }
    add_sums(first, second);
    Diagnostics notes;
    const EnsembleAverages a = average_ensemble(whole, base, nullptr, notes);
    const EnsembleAverages b = average_ensemble(first, base, nullptr, notes);
    EXPECT_EQ(b.ensemble.counts.orientations, own[0].counts.orientations);
    // The atoms read add up over the members, while the orientations above stay those of a single
    // run.
    EXPECT_EQ(b.ensemble.counts.atoms_read, 5 * own[0].counts.atoms_read);
    for (size_t j = 0; j < 5; ++j)
        EXPECT_NEAR(b.ensemble.saupe[j], a.ensemble.saupe[j], 1e-15) << j;
    ASSERT_TRUE(a.ensemble.svd && b.ensemble.svd && a.under_mean_tensor);
    EXPECT_NEAR(b.ensemble.svd->tensor.da_nh_hz, a.ensemble.svd->tensor.da_nh_hz, 1e-9);
    EXPECT_NEAR(b.ensemble.comparison->statistics->q_factor,
                a.ensemble.comparison->statistics->q_factor, 1e-9);

    // The averaged tensor's and the fit's couplings: the mean over the models
    // of each model's own prediction under that one tensor.
    const Saupe& mean = a.ensemble.saupe;
    const Saupe& fitted = a.ensemble.svd->fit.saupe;
    int checked = 0;
    for (size_t i = 0; i < a.under_mean_tensor->rows.size(); ++i) {
        // This mask also decides which rows of the fit's comparison are checked below, so both
        // tables must list the couplings in the same order.
        if (!a.under_mean_tensor->rows[i].has_vector) continue;
        double under_mean = 0.0, under_fit = 0.0;
        for (const auto& o : own) {
            under_mean += predict_couplings(mean, o.couplings).rows[i].predicted;
            under_fit += predict_couplings(fitted, o.couplings).rows[i].predicted;
        }
        EXPECT_NEAR(a.under_mean_tensor->rows[i].predicted, under_mean / 5.0, 1e-4) << i;
        EXPECT_NEAR(a.ensemble.svd->comparison.rows[i].predicted, under_fit / 5.0, 1e-4) << i;
        ++checked;
    }
    // As rows without a vector are skipped, this makes sure that enough of them were really
    // compared.
    EXPECT_GT(checked, 250);
}

}  // namespace
}  // namespace kavo

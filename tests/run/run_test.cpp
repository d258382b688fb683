// The library entry point: the whole prediction as a value, printed by the
// text report exactly as the reference reports of tests/oracle/out (made by
// the independent reimplementation), and two predictions side by side.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "core/file.h"
#include "input/coupling_formats.h"
#include "input/dc_reader.h"
#include "input/parameter_file.h"
#include "input/pdb_reader.h"
#include "report/text_report.h"
#include "run/run.h"

namespace kavo {
namespace {

std::string source(const std::string& path) { return std::string(KAVO_SOURCE_DIR) + "/" + path; }

std::string slurp(const std::string& path) {
    FilePtr f(std::fopen(path.c_str(), "rb"));
    std::string text;
    char buf[4096];
    size_t got;
    while (f && (got = std::fread(buf, 1, sizeof buf, f.get())) > 0) text.append(buf, got);
    return text;
}

struct Case {
    const char* name;  // reference report tests/oracle/out/<name>.txt with its .params
    const char* couplings;
    const char* structure;
};

const Case bicelle{"bicelle", "2MJB.tensor501.Nflip.kavo-dc", "2MJB.model1.kavo-pdb"};
const Case gb3{"gb3_bicelle", "1P7E.mediumA.Nflip.kavo-dc", "2OED.pdb"};

// The input as the command line builds it from the files of a case.
RunInput input_of(const Case& c) {
    RunInput in;
    Diagnostics ignored;
    FilePtr params =
        DateiOeffnen(source(std::string("tests/oracle/out/") + c.name + ".params"), "r");
    read_parameter_file(params.get(), in.settings, ignored);
    reading_PDBfile(source(std::string("examples/") + c.structure), in.atoms, ignored);
    FilePtr dc = DateiOeffnen(source(std::string("examples/") + c.couplings), "r");
    in.couplings.emplace();
    reading_DCfile(dc.get(), *in.couplings);
    return in;
}

std::string report_of(const RunResult& r) {
    FilePtr f(std::tmpfile());
    print_text_report(r, f.get());
    std::rewind(f.get());
    std::string text;
    char buf[4096];
    size_t got;
    while ((got = std::fread(buf, 1, sizeof buf, f.get())) > 0) text.append(buf, got);
    return text;
}

TEST(RunPrediction, ReportOfTheResultIsTheReferenceReport) {
    for (const Case& c : {bicelle, gb3}) {
        SCOPED_TRACE(c.name);
        Diagnostics d;
        const RunResult r = run_prediction(input_of(c), d);
        EXPECT_EQ(report_of(r), slurp(source(std::string("tests/oracle/out/") + c.name + ".txt")));
        ASSERT_TRUE(r.comparison && r.svd);
        EXPECT_EQ(r.comparison->rows.size(), static_cast<size_t>(r.couplings.n()));
    }
}

TEST(RunPrediction, CountsAndSettingsOfTheRun) {
    Diagnostics d;
    RunInput in = input_of(bicelle);
    const RunResult r = run_prediction(in, d);
    // 1231 ATOM records in the file; the reader reports each one it ignores.
    Diagnostics reader;
    Atoms atoms;
    reading_PDBfile(source("examples/2MJB.model1.kavo-pdb"), atoms, reader);
    int ignored = 0;
    for (const Diagnostic& e : reader.entries())
        ignored += e.text == "Lines with unknown entries in the PDB file are ignored!\n";
    EXPECT_GT(ignored, 0);
    EXPECT_EQ(r.counts.atoms_read, 1231 - ignored);
    EXPECT_GT(r.counts.atoms_in_model, 0);
    EXPECT_LT(r.counts.atoms_in_model, r.counts.atoms_read);  // hydrogens and buried atoms go
    EXPECT_EQ(r.model.n(), r.counts.atoms_in_model);
    EXPECT_EQ(r.counts.rod_positions, 0);  // a bicelle without rim
    EXPECT_GT(r.counts.bilayer_positions, 0);
    // The surface mode works with the probe radius whatever the file says.
    EXPECT_EQ(r.settings.atom_radius, 1.4);
    EXPECT_NE(r.settings.molar_ratio, in.settings.molar_ratio);  // refined once, in the run
    EXPECT_GE(r.svd_couplings, min_svd_couplings);
    EXPECT_EQ(r.svd->fit.m, r.svd_couplings);
}

TEST(RunPrediction, WithoutCouplingsNoComparison) {
    Diagnostics d;
    RunInput in = input_of(bicelle);
    in.couplings.reset();
    const RunResult r = run_prediction(in, d);
    EXPECT_FALSE(r.comparison);
    EXPECT_FALSE(r.svd);
    EXPECT_EQ(r.couplings.n(), 0);
}

struct Recorder final : RunObserver {
    std::vector<RunStage> stages;
    void stage_done(RunStage s, const RunResult&) override { stages.push_back(s); }
};

TEST(RunPrediction, ObserverHearsEveryStageInOrder) {
    Diagnostics d;
    Recorder rec;
    run_prediction(input_of(bicelle), d, &rec);
    const std::vector<RunStage> want = {
        RunStage::couplings,      RunStage::frame,         RunStage::medium,
        RunStage::simulation,     RunStage::tensor,        RunStage::comparison_rows,
        RunStage::comparison,     RunStage::svd_couplings, RunStage::svd_start,
        RunStage::svd_fit,        RunStage::svd_tensor,    RunStage::svd_comparison_rows,
        RunStage::svd_comparison, RunStage::analysis};
    EXPECT_EQ(rec.stages, want);
}

TEST(RunPrediction, AFatalStageKeepsWhatWasReported) {
    // No atom survives the selection: the run ends after the couplings.
    Diagnostics d;
    Recorder rec;
    RunInput in = input_of(bicelle);
    in.settings.select_flag = 2;  // keep only the listed atom types: none
    EXPECT_THROW(run_prediction(in, d, &rec), Fatal);
    EXPECT_EQ(rec.stages, std::vector<RunStage>{RunStage::couplings});
}

TEST(RunPrediction, ListsComeFromTheAskerOnlyWhenTheModeNeedsThem) {
    int asked = 0;
    RunInput in = input_of(bicelle);
    in.ask_lists = [&](const EffectiveSettings&) {
        ++asked;
        return SelectionLists{};
    };
    Diagnostics d;
    run_prediction(in, d);  // SELECT_FLAG 0 of the file: no list
    EXPECT_EQ(asked, 0);
    in.settings.select_flag = 1;
    const RunResult r = run_prediction(in, d);
    EXPECT_EQ(asked, 1);
    EXPECT_GT(r.counts.atoms_in_model, 0);
}

// Two predictions on different structures at once give what they give one
// after the other (run under ThreadSanitizer in CI).
TEST(RunPrediction, ConcurrentRunsEqualSequentialOnes) {
    const RunInput a = input_of(bicelle), b = input_of(gb3);
    Diagnostics da, db;
    const RunResult ra = run_prediction(a, da), rb = run_prediction(b, db);

    RunResult ta, tb;
    Diagnostics dta, dtb;
    std::thread t1([&] { ta = run_prediction(a, dta); });
    std::thread t2([&] { tb = run_prediction(b, dtb); });
    t1.join();
    t2.join();

    EXPECT_EQ(report_of(ta), report_of(ra));
    EXPECT_EQ(report_of(tb), report_of(rb));
    EXPECT_NE(report_of(ta), report_of(tb));
    for (size_t e = 0; e < 5; ++e) {
        EXPECT_EQ(ta.saupe[e], ra.saupe[e]);
        EXPECT_EQ(tb.svd->fit.saupe[e], rb.svd->fit.saupe[e]);
    }
    EXPECT_EQ(dta.text(Stream::out) + dta.text(Stream::err),
              da.text(Stream::out) + da.text(Stream::err));
    EXPECT_EQ(dtb.text(Stream::out) + dtb.text(Stream::err),
              db.text(Stream::out) + db.text(Stream::err));
}

void expect_same_spread(const ReplicaSpread& a, const ReplicaSpread& b) {
    EXPECT_EQ(a.used, b.used);
    EXPECT_EQ(a.failed, b.failed);
    EXPECT_EQ(a.sd_da_nh_hz, b.sd_da_nh_hz);
    EXPECT_EQ(a.sd_r, b.sd_r);
    EXPECT_EQ(a.sd_q, b.sd_q);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(a.cone_deg[k], b.cone_deg[k]);
}

// Asked for, the fit's uncertainty is part of the result, after the fit's
// sections and whatever the threads; the steps on the couplings alone give
// the run's comparison, sign check, fit and spread to the bit.
TEST(RunPrediction, UncertaintyAndTheCouplingStepsAlone) {
    RunInput in = input_of(bicelle);
    in.uncertainty = {20, 7};
    in.threads = 3;
    Diagnostics d;
    Recorder rec;
    const RunResult r = run_prediction(in, d, &rec);
    ASSERT_TRUE(r.svd && r.svd->uncertainty && r.sign_convention);
    ASSERT_GE(rec.stages.size(), 3u);
    EXPECT_EQ(rec.stages.back(), RunStage::analysis);
    EXPECT_EQ(rec.stages[rec.stages.size() - 2], RunStage::svd_uncertainty);
    EXPECT_EQ(rec.stages[rec.stages.size() - 3], RunStage::svd_comparison);
    const FitUncertainty& u = *r.svd->uncertainty;
    EXPECT_EQ(u.replicas, 20);
    EXPECT_EQ(u.seed, 7u);
    EXPECT_EQ(u.monte_carlo.used + u.monte_carlo.failed, 20);
    EXPECT_GT(u.monte_carlo.sd_da_nh_hz, 0.0);
    // The file's couplings are on the physical sign: the fit as read is the
    // better one, and the N-H couplings follow the prediction.
    EXPECT_EQ(r.sign_convention->verdict, SignVerdict::as_read);
    ASSERT_TRUE(r.sign_convention->q_as_read && r.sign_convention->q_flipped);
    EXPECT_LT(*r.sign_convention->q_as_read, *r.sign_convention->q_flipped);
    EXPECT_GT(*r.sign_convention->nh_r, 0.5);

    in.threads = 1;
    Diagnostics d1;
    const RunResult one = run_prediction(in, d1);
    expect_same_spread(one.svd->uncertainty->monte_carlo, u.monte_carlo);
    expect_same_spread(one.svd->uncertainty->bootstrap, u.bootstrap);

    Diagnostics dc;
    const RunResult c = compare_tensor(r.saupe, in, dc);
    ASSERT_TRUE(c.comparison && c.comparison->statistics && c.sign_convention);
    EXPECT_FALSE(c.svd);
    EXPECT_EQ(
        report_of(c).substr(report_of(c).find("\nComparison")),
        report_of(r).substr(report_of(r).find("\nComparison"),
                            report_of(r).find("\n\nSVD") - report_of(r).find("\nComparison")));
    EXPECT_EQ(c.comparison->statistics->q_factor, r.comparison->statistics->q_factor);
    EXPECT_EQ(c.sign_convention->nh_r, r.sign_convention->nh_r);

    Diagnostics df;
    const RunResult f = fit_couplings(in, df);
    ASSERT_TRUE(f.svd && f.svd->uncertainty);
    EXPECT_FALSE(f.comparison);
    EXPECT_EQ(f.svd_couplings, r.svd_couplings);
    EXPECT_EQ(f.svd->fit.saupe, r.svd->fit.saupe);
    EXPECT_EQ(f.svd->comparison.statistics->q_factor, r.svd->comparison.statistics->q_factor);
    expect_same_spread(f.svd->uncertainty->bootstrap, u.bootstrap);
    // Without a request there is none, and no stage for it.
    in.uncertainty = {};
    Diagnostics dn;
    EXPECT_FALSE(fit_couplings(in, dn).svd->uncertainty);
}

// A cancellation that is never requested changes no figure; one that is
// requested ends the run, in the simulation as in the replicas.
TEST(RunPrediction, CancellationStopsTheRunAndChangesNothingElse) {
    RunInput in = input_of(bicelle);
    in.uncertainty = {50, 3};
    in.threads = 3;
    Diagnostics plain_d;
    const RunResult plain = run_prediction(in, plain_d);

    const Cancellation never([] { return false; }, std::chrono::milliseconds(0));
    in.cancel = &never;
    Diagnostics d;
    const RunResult r = run_prediction(in, d);
    EXPECT_EQ(report_of(r), report_of(plain));
    EXPECT_EQ(r.svd->uncertainty->bootstrap.sd_da_nh_hz,
              plain.svd->uncertainty->bootstrap.sd_da_nh_hz);
    EXPECT_EQ(r.svd->uncertainty->monte_carlo.cone_deg[0],
              plain.svd->uncertainty->monte_carlo.cone_deg[0]);

    // Stopped at the first poll or at the tenth. Polls come only from the
    // thread that made the cancellation, and on three threads the others may
    // take every chunk of a loop when the machine is busy; on one thread the
    // tenth poll comes at the same point of every run. (The pool's loops end
    // between chunks on any number of threads: tests/core/parallel_test.cpp.)
    in.threads = 1;
    for (int after : {1, 10}) {
        SCOPED_TRACE(after);
        int polls = 0;
        const Cancellation later([&] { return ++polls >= after; }, std::chrono::milliseconds(0));
        in.cancel = &later;
        Diagnostics dc;
        EXPECT_THROW(run_prediction(in, dc), Cancelled);
        Diagnostics df;
        polls = 0;
        EXPECT_THROW(fit_couplings(in, df), Cancelled);
    }
}

// The notes on the couplings come from the run, naming the file; an
// ensemble's members leave them out (notes = false).
TEST(RunPrediction, NotesOnTheCouplingsNameTheirFile) {
    RunInput in = input_of(gb3);
    const std::string file = source("tests/data/couplings/2OED.mr");
    FilePtr f = DateiOeffnen(file, "r");
    CouplingChoice choice;
    choice.rdc_set = "501";
    Diagnostics read;
    in.couplings = read_coupling_file(f.get(), file, choice, read);
    in.couplings->push(500, 3.0, 0);  // a residue the structure lacks
    in.couplings_file = file;
    in.settings.dig_theta = 6;
    in.settings.dig_phi = in.settings.dig_psi = 12;
    in.uncertainty = {3, 1};

    auto notes_of = [](const Diagnostics& d) {
        std::vector<std::string> out;
        for (const Diagnostic& e : d.entries())
            if (e.kind == DiagnosticKind::note) out.push_back(e.text);
        return out;
    };
    Diagnostics d;
    const RunResult r = run_prediction(in, d);
    // As deposited, GB3's 15N couplings have the other sign.
    ASSERT_TRUE(r.sign_convention);
    EXPECT_EQ(r.sign_convention->verdict, SignVerdict::negated_fits);
    const std::vector<std::string> notes = notes_of(d);
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(notes[0], "note: " + file +
                            ": 1 coupling of residues not in the structure (500); check that both "
                            "files number the residues alike\n");
    EXPECT_EQ(notes[1], "note: " + sign_convention_note(*r.sign_convention, file, false) + "\n");

    in.flipped_15n = true;  // told that they were negated as read: the advice changes
    Diagnostics told;
    run_prediction(in, told);
    EXPECT_NE(notes_of(told)[1].find("run without --flip-15n"), std::string::npos);

    in.notes = false;
    Diagnostics none;
    const RunResult quiet = run_prediction(in, none);
    EXPECT_TRUE(notes_of(none).empty());
    EXPECT_EQ(quiet.sign_convention->verdict, SignVerdict::negated_fits);
}

}  // namespace
}  // namespace kavo

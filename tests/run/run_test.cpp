// The library entry point: the whole prediction as a value, printed by the
// text report exactly as the reference reports of tests/oracle/out (made by
// the independent reimplementation), and two predictions side by side.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "core/file.h"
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
        RunStage::couplings,     RunStage::frame,         RunStage::medium,
        RunStage::simulation,    RunStage::tensor,        RunStage::comparison_rows,
        RunStage::comparison,    RunStage::svd_couplings, RunStage::svd_start,
        RunStage::svd_fit,       RunStage::svd_tensor,    RunStage::svd_comparison_rows,
        RunStage::svd_comparison};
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

}  // namespace
}  // namespace kavo

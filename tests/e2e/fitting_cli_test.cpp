// The fitting options on the command line: several coupling files and
// media, the refusals, back-calculated couplings written and read back.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/error.h"
#include "core/file.h"
#include "e2e/run_kavo.h"
#include "input/coupling_formats.h"
#include "support/temp_dir.h"

namespace {

using kavo_test::run_kavo;
using kavo_test::source_path;

const std::string params = "-A" + source_path("tests/oracle/out/gb3_bicelle.params");
const std::string gb3 = source_path("tests/oracle/data/2OED.kavo-pdb");
const std::string oed = source_path("tests/data/couplings/2OED.mr");

// The report from its first comparison on.
std::string from_comparison(const std::string& out) {
    const size_t at = out.find("\nComparison of predicted");
    return at == std::string::npos ? std::string() : out.substr(at);
}

TEST(FittingCli, RefusedOptionsSayWhy) {
    const std::string dc = "-D" + source_path("tests/data/couplings/1P7E.mediumA.kavo-dc");
    struct Case {
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {{"--domain=N:1-20", gb3},
         "kavo: --domain needs measured couplings (-D[coupling-file] or --couplings=FILE)\n"},
        {{"--domain=1-20", dc, gb3},
         "kavo: bad value '1-20' for --domain: accepted is NAME:RANGES, a name without blanks or "
         "colons and residue ranges [CHAIN:]FIRST[-LAST] (comma-separated), such as N:1-60 or "
         "C:A:61-120,B:5-9\n"},
        {{"--domain=N:1-20", "--domain=N:30-40", dc, gb3},
         "kavo: --domain=N:30-40: the name 'N' is given to another domain already\n"},
        {{"--domain=N:1-20", "--predict-from=C", dc, gb3},
         "kavo: --predict-from=C names no --domain of this run\n"},
        {{"--fix=0,0.3", dc, gb3},
         "kavo: bad value '0,0.3' for --fix: accepted is Da(NH) in Hz (not 0, at most 10761.55 in "
         "size) and R from 0 to 2/3, comma-separated, such as 10.3,0.45\n"},
        // Da(NH) 10800 Hz: Szz = 2 x 10800 / 21523.11 = 1.004.
        {{"--fix=-10800,0.3", dc, gb3},
         "kavo: bad value '-10800,0.3' for --fix: accepted is Da(NH) in Hz (not 0, at most "
         "10761.55 in size) and R from 0 to 2/3, comma-separated, such as 10.3,0.45\n"},
        {{"--fix=10,0.7", dc, gb3},
         "kavo: bad value '10,0.7' for --fix: accepted is Da(NH) in Hz (not 0, at most 10761.55 "
         "in size) and R from 0 to 2/3, comma-separated, such as 10.3,0.45\n"},
        {{"--outliers=grubbs:2", dc, gb3},
         "kavo: bad value 'grubbs:2' for --outliers: accepted is grubbs or grubbs:ALPHA with 0 < "
         "ALPHA < 1 (default 0.05)\n"},
        {{"--tensor=1,2,3", dc, gb3},
         "kavo: bad value '1,2,3' for --tensor: accepted is a JSON file the program wrote, or five "
         "numbers Da(NH),R,alpha,beta,gamma\n"},
        // Da(NH) 20000 Hz is Da 0.93, Szz = 2 Da = 1.86: no order matrix.
        {{"--tensor=20000,0.3,10,20,30", dc, gb3},
         "kavo: --tensor=20000,0.3,10,20,30: Da(NH) 20000 Hz and R 0.3 give an order-matrix "
         "element beyond +-1: no alignment tensor\n"},
        {{"--write-couplings=x.txt", dc, gb3},
         "kavo: --write-couplings file 'x.txt' must end in .tbl (X-PLOR), .tab (NMRPipe) or .nef "
         "(NEF)\n"},
        {{"--scaled-to-nh=other.tbl", dc, gb3},
         "kavo: --scaled-to-nh=other.tbl names no coupling file of this run (-D or --couplings)\n"},
        {{"--ensemble", "--free-q=5", dc, gb3},
         "kavo: --free-q is not available with --ensemble\n"},
        {{"--batch", "--statistics", dc, gb3},
         "kavo: --statistics is not available with --batch\n"},
        {{"--free-q=1", dc, gb3},
         "kavo: bad value '1' for --free-q: accepted is a whole number from 2 to 1000\n"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = c.args;
        args.insert(args.begin(), params);
        const auto r = run_kavo(args);
        EXPECT_EQ(r.status, 1) << c.args[0];
        EXPECT_EQ(kavo_test::without_notes(r.err), c.err) << c.args[0];
    }
}

// A repeated -D reads the last file; the note and the document say so.
TEST(FittingCli, ARepeatedDReadsTheLastFileAndSaysSo) {
    const std::string a = source_path("tests/data/couplings/1P7E.mediumA.kavo-dc");
    const std::string c = source_path("tests/data/couplings/1P7E.mediumC.kavo-dc");
    const auto twice = run_kavo({params, "-D" + a, "-D" + c, "--json=-", gb3});
    ASSERT_EQ(twice.status, 0) << twice.err;
    EXPECT_NE(twice.err.find("note: -D is given 2 times: only the last file, '" + c +
                             "', is read; --couplings=FILE, given once per file, reads several\n"),
              std::string::npos);
    const auto doc = nlohmann::json::parse(twice.out);
    EXPECT_EQ(doc["input"]["couplings"], c);
    const auto once = run_kavo({params, "-D" + c, "--json=-", gb3});
    EXPECT_EQ(nlohmann::json::parse(once.out)["fit"]["saupe"], doc["fit"]["saupe"]);
}

// 2OED's five media, from one file by set: each medium's sections are those
// of its single run, byte for byte; the table pairs every two.
TEST(FittingCli, FiveMediaPrintFiveSingleRuns) {
    std::vector<std::string> args = {params, "--medium-per-file", "--flip-15n"};
    for (int set = 501; set <= 505; ++set)
        args.push_back("--couplings=" + oed + ":" + std::to_string(set));
    args.push_back(gb3);
    const auto all = run_kavo(args);
    ASSERT_EQ(all.status, 0) << all.err;
    std::vector<std::string> single;
    for (int set = 501; set <= 505; ++set) {
        const auto r =
            run_kavo({params, "-D" + oed, "--rdc-set=" + std::to_string(set), "--flip-15n", gb3});
        ASSERT_EQ(r.status, 0);
        single.push_back(from_comparison(r.out));
    }
    const std::string angles = "\n\nAngles between the media's fitted tensors\n";
    const size_t table = all.out.find(angles);
    ASSERT_NE(table, std::string::npos);
    // Medium 1 is the plain report; media 2..5 follow under their headings.
    std::vector<size_t> starts;
    for (int k = 2; k <= 5; ++k) {
        const std::string heading = "\n\nMedium " + std::to_string(k) + ": " + oed + ":";
        starts.push_back(all.out.find(heading));
        ASSERT_NE(starts.back(), std::string::npos) << k;
    }
    EXPECT_EQ(from_comparison(all.out.substr(0, starts[0])), single[0]);
    for (size_t k = 0; k < 4; ++k) {
        const size_t end = k + 1 < 4 ? starts[k + 1] : table;
        const std::string block = all.out.substr(starts[k], end - starts[k]);
        EXPECT_EQ(from_comparison(block), single[k + 1]) << k + 2;
    }
    // Ten pairs under the table's header line.
    const std::string rest = all.out.substr(table + angles.size());
    int rows = 0;
    for (size_t at = rest.find(" - "); at != std::string::npos; at = rest.find(" - ", at + 1))
        ++rows;
    EXPECT_EQ(rows, 10);
}

// Written in each format, read back by the program's coupling reader: the
// values are the run's back-calculated ones to the four decimals written.
// (Read back with -D, the predicted set would meet its own prediction
// exactly, where the correlation's significance is not defined.)
TEST(FittingCli, WrittenCouplingsReadBackToTheValuesWritten) {
    kavo_test::TempDir dir("kavo_write");
    const std::string dc = "-D" + source_path("tests/data/couplings/1P7E.mediumA.kavo-dc");
    struct Format {
        const char* file;
        std::vector<std::pair<std::string, const char*>> sets;  // --rdc-set, section of the run
    } formats[] = {
        {"back.tbl", {{"500", "comparison"}, {"501", "fit"}, {"502", "given"}}},
        {"back.tab", {{"", "comparison"}}},
        {"back.nef", {{"predicted", "comparison"}, {"fitted", "fit"}, {"given", "given"}}}};
    for (const Format& f : formats) {
        const std::string path = (dir / f.file).string();
        const auto run = run_kavo(
            {params, dc, "--json=-", "--tensor=8,0.4,10,20,30", "--write-couplings=" + path, gb3});
        ASSERT_EQ(run.status, 0) << run.err;
        const auto doc = nlohmann::json::parse(run.out);
        for (const auto& [set, section] : f.sets) {
            kavo::CouplingChoice choice;
            if (!set.empty()) choice.rdc_set = set;
            kavo::Diagnostics d;
            kavo::FilePtr file = kavo::DateiOeffnen(path, "r");
            const kavo::Couplings back = kavo::read_coupling_file(file.get(), path, choice, d);
            const std::string which = section;
            const auto& want = which == "fit" ? doc["fit"]["comparison"]["couplings"]
                               : which == "given"
                                   ? doc["analysis"]["given"]["comparison"]["couplings"]
                                   : doc["comparison"]["couplings"];
            std::vector<double> written;
            for (const auto& row : want)
                if (!row["predicted"].is_null()) written.push_back(row["predicted"].get<double>());
            ASSERT_EQ(back.n(), static_cast<int>(written.size())) << f.file << " " << set;
            for (int i = 1; i <= back.n(); ++i)
                EXPECT_NEAR(back.dc[i], written[static_cast<size_t>(i - 1)], 0.5e-4 + 1e-9)
                    << f.file << " " << set << " row " << i;
        }
    }
}

// FF1 2KIQ: four files, three of them "scaled to NH", read as one medium.
// Turned back into their own Hz, they fit as well as the N-H file alone:
// Q at most 0.35 and Da within 15 % of the N-H fit.
TEST(FittingCli, Ff1FourFilesFitJointlyLikeTheNhFileAlone) {
    const std::string structure = source_path("tests/data/couplings/2KIQ.kavo-pdb");
    const auto file = [](const char* type) {
        return source_path(std::string("tests/data/couplings/2KIQ.") + type + ".rdcs.mr");
    };
    std::vector<std::string> args = {params, "--json=-"};
    for (const char* type : {"nh", "caha", "cac", "cn"})
        args.push_back("--couplings=" + file(type));
    args.push_back(structure);
    const auto joint = run_kavo(args);
    ASSERT_EQ(joint.status, 0) << joint.err;
    const auto nh = run_kavo({params, "--json=-", "-D" + file("nh"), structure});
    ASSERT_EQ(nh.status, 0) << nh.err;
    const auto a = nlohmann::json::parse(joint.out), b = nlohmann::json::parse(nh.out);
    EXPECT_EQ(a["fit"]["n"], 198);
    EXPECT_LE(a["fit"]["comparison"]["statistics"]["q"].get<double>(), 0.35);
    const double ratio =
        a["fit"]["tensor"]["da_nh_hz"].get<double>() / b["fit"]["tensor"]["da_nh_hz"].get<double>();
    EXPECT_NEAR(ratio, 1.0, 0.15);
    // Every file named, three of them turned back with a note.
    const auto& files = a["input"]["coupling_files"];
    ASSERT_EQ(files.size(), 4u);
    for (size_t k = 0; k < 4; ++k) {
        EXPECT_EQ(files[k]["medium"], 1);
        EXPECT_TRUE(files[k]["scaled_to_nh"].get<bool>());
    }
    EXPECT_EQ(files[2]["path"], file("cac"));
    for (const char* type : {"caha", "cac", "cn"})
        EXPECT_NE(joint.err.find("note: " + file(type) +
                                 ": it says its couplings are \"scaled "
                                 "to NH\": the values and errors of its"),
                  std::string::npos)
            << type;
    EXPECT_EQ(joint.err.find(file("nh") + ":"), std::string::npos);
}

// An ATOM record in the archive's fixed columns, chain A.
std::string atom_line(int serial, const char* name, int residue, double x, double y, double z) {
    return kavo::format("ATOM  %5d  %-2s  ALA A%4d    %8.3f%8.3f%8.3f  1.00  0.00\n", serial, name,
                        residue, x, y, z);
}

// Two domains of N-H vectors spread over the sphere, the couplings of one
// tensor (with a small spread), then the second domain turned by 30 degrees
// about (1, 2, -0.5): the domain fits lie 30 degrees apart.
TEST(FittingCli, TwoDomainsTurnedByThirtyDegrees) {
    kavo_test::TempDir dir("kavo_domains");
    // A traceless symmetric order matrix, and the N-H maximal coupling.
    const double s[3][3] = {
        {-4.0e-4, 1.5e-4, -1.0e-4}, {1.5e-4, -2.0e-4, 0.5e-4}, {-1.0e-4, 0.5e-4, 6.0e-4}};
    const double dmax = 24350.5172875806 * 0.883887196732027;
    const double u[3] = {1.0 / std::sqrt(5.25), 2.0 / std::sqrt(5.25), -0.5 / std::sqrt(5.25)};
    const double c = std::cos(M_PI / 6.0), sn = std::sin(M_PI / 6.0);
    std::string pdb, dc;
    for (int r = 1; r <= 40; ++r) {
        const int i = (r - 1) % 20;
        const double z = 1.0 - (2.0 * i + 1.0) / 20.0;
        const double rho = std::sqrt(1.0 - z * z), phi = 2.39996322972865332 * i + 0.3 * r;
        double v[3] = {rho * std::cos(phi), rho * std::sin(phi), z};
        double d = 0.0;
        for (int a = 0; a < 3; ++a)
            for (int b = 0; b < 3; ++b) d += s[a][b] * v[a] * v[b];
        dc += kavo::format("%d %.6f 0\n", r, dmax * d + 0.15 * std::sin(7.0 * r));
        if (r > 20) {  // v c + (u x v) s + u (u.v)(1 - c)
            const double ud = u[0] * v[0] + u[1] * v[1] + u[2] * v[2];
            const double x[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2],
                                 u[0] * v[1] - u[1] * v[0]};
            for (int k = 0; k < 3; ++k) v[k] = v[k] * c + x[k] * sn + u[k] * ud * (1.0 - c);
        }
        const double nx = 3.0 * r;
        pdb += atom_line(2 * r - 1, "N", r, nx, 0.0, 0.0);
        pdb += atom_line(2 * r, "H", r, nx - 1.02 * v[0], -1.02 * v[1], -1.02 * v[2]);
    }
    { std::ofstream(dir / "two.pdb") << pdb << "END\n"; }
    { std::ofstream(dir / "two.kavo-dc") << dc; }
    const auto run =
        run_kavo({params, "-D" + (dir / "two.kavo-dc").string(), "--json=-", "--domain=N:1-20",
                  "--domain=C:21-40", "--predict-from=N", (dir / "two.pdb").string()});
    ASSERT_EQ(run.status, 0) << run.err;
    const auto doc = nlohmann::json::parse(run.out);
    const auto& a = doc["analysis"];
    ASSERT_EQ(a["domains"].size(), 2u);
    EXPECT_EQ(a["domains"][0]["svd_couplings"], 20);
    EXPECT_EQ(a["domains"][1]["svd_couplings"], 20);
    ASSERT_EQ(a["domain_pairs"].size(), 1u);
    EXPECT_NEAR(a["domain_pairs"][0]["frame_deg"].get<double>(), 30.0, 1.0);
    EXPECT_NEAR(a["domain_pairs"][0]["gdo_ratio"].get<double>(), 1.0, 0.05);
}

// One CA-HA coupling of GB3's medium A made 20 Hz too large: Grubbs' test
// removes it first, and the fit without it comes closer than the plain one.
TEST(FittingCli, GrubbsRemovesACouplingMadeWrong) {
    kavo_test::TempDir dir("kavo_grubbs");
    std::ifstream in(source_path("tests/data/couplings/1P7E.mediumA.kavo-dc"));
    std::string text, line;
    double spoilt = 0.0;
    while (std::getline(in, line)) {
        int residue = 0, type = 0;
        double value = 0.0;
        if (std::sscanf(line.c_str(), "%d %lf %d", &residue, &value, &type) == 3 && residue == 20 &&
            type == 1) {
            spoilt = value + 20.0;
            line = kavo::format("%d %.3f %d", residue, spoilt, type);
        }
        text += line + "\n";
    }
    ASSERT_NE(spoilt, 0.0);
    { std::ofstream(dir / "a.kavo-dc") << text; }
    const std::string dc = "-D" + source_path("tests/data/couplings/1P7E.mediumA.kavo-dc");
    const auto run = run_kavo({params, "--flip-15n", "-D" + (dir / "a.kavo-dc").string(),
                               "--outliers=grubbs:0.01", "--json=-", gb3});
    ASSERT_EQ(run.status, 0) << run.err;
    const auto doc = nlohmann::json::parse(run.out);
    const auto& o = doc["analysis"]["outliers"];
    EXPECT_EQ(o["alpha"], 0.01);
    ASSERT_GE(o["removed"].size(), 1u);
    const auto& first = o["removed"][0];
    EXPECT_EQ(first["residue"], 20);
    EXPECT_EQ(first["type"], 1);
    EXPECT_EQ(first["measured"].get<double>(), spoilt);
    EXPECT_GT(first["g"].get<double>(), first["critical"].get<double>());
    EXPECT_EQ(o["svd_couplings"].get<int>(), 173 - static_cast<int>(o["removed"].size()));
    // The refit comes as close as the fit of the file as deposited, or closer
    // (further outliers gone); the fit with the wrong coupling does not.
    const auto deposited = run_kavo({params, "--flip-15n", dc, "--json=-", gb3});
    ASSERT_EQ(deposited.status, 0);
    const double q_deposited =
        nlohmann::json::parse(deposited.out)["fit"]["comparison"]["statistics"]["q"];
    EXPECT_LE(o["fit"]["comparison"]["statistics"]["q"].get<double>(), q_deposited);
    EXPECT_GT(doc["fit"]["comparison"]["statistics"]["q"].get<double>(), q_deposited + 0.01);
}

// The folds of --free-q come from --seed alone: the same seed gives the same
// folds and free Q, another seed other folds.
TEST(FittingCli, FreeQIsFixedByTheSeed) {
    const std::string dc = "-D" + source_path("tests/data/couplings/1P7E.mediumA.kavo-dc");
    const auto free_q = [&](const std::string& seed) {
        std::vector<std::string> args = {params, "--flip-15n", dc, "--free-q=5", "--json=-"};
        if (!seed.empty()) args.push_back("--seed=" + seed);
        args.push_back(gb3);
        const auto r = run_kavo(args);
        EXPECT_EQ(r.status, 0) << r.err;
        return nlohmann::json::parse(r.out)["analysis"]["free_q"];
    };
    const auto a = free_q("3"), b = free_q("3"), other = free_q("4"), plain = free_q("");
    EXPECT_EQ(a, b);
    EXPECT_EQ(a["seed"], 3);
    EXPECT_EQ(plain["seed"], 1);
    EXPECT_NE(a["fold"], other["fold"]);
    // Each fold holds 173 / 5 couplings, 34 or 35.
    for (const auto& f : {a, other}) {
        int count[5] = {};
        for (const auto& k : f["fold"]) ++count[k.get<int>()];
        for (int n : count) EXPECT_TRUE(n == 34 || n == 35) << n;
    }
}

}  // namespace

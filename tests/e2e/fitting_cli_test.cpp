// The fitting options on the command line: several coupling files and
// media, the refusals, back-calculated couplings written and read back.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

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
         "kavo: bad value '0,0.3' for --fix: accepted is Da(NH) in Hz (not 0) and R, "
         "comma-separated, such as 10.3,0.45\n"},
        {{"--outliers=grubbs:2", dc, gb3},
         "kavo: bad value 'grubbs:2' for --outliers: accepted is grubbs or grubbs:ALPHA with 0 < "
         "ALPHA < 1 (default 0.05)\n"},
        {{"--tensor=1,2,3", dc, gb3},
         "kavo: bad value '1,2,3' for --tensor: accepted is a JSON file the program wrote, or five "
         "numbers Da(NH),R,alpha,beta,gamma\n"},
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

}  // namespace

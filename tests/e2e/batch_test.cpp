// --batch against the executable: a list with a missing file, an mmCIF and a
// broken structure among good ones; every structure reported as its own run
// would report it, in list order, and the batch goes on past the failures.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "e2e/run_kavo.h"

namespace {

using kavo_test::banner;
using kavo_test::run_kavo;
using kavo_test::source_path;

std::vector<nlohmann::json> json_lines(const std::string& text) {
    std::vector<nlohmann::json> docs;
    size_t at = 0;
    while (at < text.size()) {
        const size_t end = text.find('\n', at);
        docs.push_back(nlohmann::json::parse(text.substr(at, end - at)));
        if (end == std::string::npos) break;
        at = end + 1;
    }
    return docs;
}

class Batch : public testing::Test {
protected:
    void SetUp() override {
        std::string tmpl = (std::filesystem::temp_directory_path() / "kavo_batch_XXXXXX").string();
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir_ = tmpl;
        // Not a structure: no ATOM record the reader can take.
        std::ofstream(dir_ / "broken.pdb") << "HEADER    NOT A STRUCTURE\nATOM      1  N   abc\n";
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    std::string list(const std::string& text) {
        const auto p = dir_ / "structures.list";
        std::ofstream(p) << text;
        return p.string();
    }
    std::filesystem::path dir_;
};

struct Entry {
    std::string structure;  // as the batch names it
    std::string couplings;  // "" for none
};

TEST_F(Batch, EachStructureAsItsOwnRunInListOrderPastFailures) {
    const std::string ex = source_path("examples/");
    const std::vector<Entry> entries = {
        {ex + "2MJB.model1.kavo-pdb", ex + "2MJB.tensor501.Nflip.kavo-dc"},
        {(dir_ / "missing.pdb").string(), ""},
        {source_path("tests/data/structures/2LWA.cif"), ""},
        {(dir_ / "broken.pdb").string(), ""},
        {ex + "2OED.pdb", ex + "1P7E.mediumA.Nflip.kavo-dc"},
    };
    // Relative paths are taken from the list's folder.
    const std::string listed = "# five structures\n" + entries[0].structure + " " +
                               entries[0].couplings + "\nmissing.pdb\n" + entries[2].structure +
                               "\nbroken.pdb   # not a structure\n" + entries[4].structure + " " +
                               entries[4].couplings + "\n";
    const std::string params = "-A" + source_path("examples/bicelle.params");
    const auto batch = run_kavo({"--batch", "--threads=3", params, list(listed)});
    EXPECT_EQ(batch.status, 1);

    std::string want_out = banner(), want_err;
    int failed = 0;
    for (const Entry& e : entries) {
        std::vector<std::string> args = {params};
        if (!e.couplings.empty()) args.push_back("-D" + e.couplings);
        args.push_back(e.structure);
        const auto one = run_kavo(args);
        failed += one.status != 0;
        ASSERT_EQ(one.out.rfind(banner(), 0), 0u) << e.structure;
        const std::string head = "\n==> " + e.structure + " <==\n";
        want_out += head + one.out.substr(banner().size());
        if (!one.err.empty()) want_err += head + one.err;
    }
    EXPECT_EQ(failed, 2);
    want_err += "kavo --batch: 5 structures, 2 failed\n";
    EXPECT_EQ(batch.out, want_out);
    EXPECT_EQ(batch.err, want_err);

    // The same bytes whatever the number of threads.
    const auto one_thread = run_kavo({"--batch", "--threads=1", params, list(listed)});
    EXPECT_EQ(one_thread.status, 1);
    EXPECT_TRUE(one_thread.out == batch.out);
    EXPECT_TRUE(one_thread.err == batch.err);
}

// One JSON line per structure in list order: the document of its own run
// (--json) with the structure, its list line and status, or the error.
TEST_F(Batch, JsonLinesHoldEachRunsDocumentOrItsError) {
    const std::string ex = source_path("examples/");
    const std::string good = ex + "2MJB.model1.kavo-pdb", dc = ex + "2MJB.tensor501.Nflip.kavo-dc";
    const std::string cif = source_path("tests/data/structures/2LWA.cif");
    const std::string listed = good + " " + dc + "\nmissing.pdb\n" + cif + "\nbroken.pdb\n";
    const std::string params = "-A" + source_path("examples/bicelle.params");
    const std::string lines = (dir_ / "out.jsonl").string();
    const auto batch =
        run_kavo({"--batch", "--json=" + lines, "--threads=4", params, list(listed)});
    EXPECT_EQ(batch.status, 1);
    EXPECT_FALSE(std::filesystem::exists(lines + ".part"));
    const auto docs = json_lines(kavo_test::slurp(lines));
    ASSERT_EQ(docs.size(), 4u);
    const std::vector<std::string> names = {good, (dir_ / "missing.pdb").string(), cif,
                                            (dir_ / "broken.pdb").string()};
    for (size_t i = 0; i < docs.size(); ++i) {
        EXPECT_EQ(docs[i]["structure"], names[i]);
        EXPECT_EQ(docs[i]["list_line"], static_cast<int>(i) + 1);
        EXPECT_EQ(docs[i]["status"], i % 2 == 0 ? 0 : 1) << names[i];
    }
    EXPECT_EQ(docs[1]["error"], "run-time errror...\n'" + names[1] +
                                    "' - There is no such file!\n...now exiting to system...\n");
    EXPECT_EQ(
        docs[3]["error"],
        "run-time error...\nNo atoms found in the PDB file ...\n...now exiting to system...\n");
    // The good ones: the single run's document, diagnostics aside (the
    // batch's own notes are not the structure's).
    for (size_t i : {0u, 2u}) {
        const std::string single = (dir_ / ("single" + std::to_string(i) + ".json")).string();
        std::vector<std::string> args = {"--json=" + single, params};
        if (i == 0) args.push_back("-D" + dc);
        args.push_back(names[i]);
        ASSERT_EQ(run_kavo(args).status, 0);
        auto want = nlohmann::json::parse(kavo_test::slurp(single));
        auto got = docs[i];
        for (const char* key : {"structure", "list_line", "status"}) got.erase(key);
        got.erase("diagnostics");
        want.erase("diagnostics");
        EXPECT_EQ(got, want) << names[i];
    }
    // --json=-: standard output holds the lines alone, the same bytes.
    const auto piped = run_kavo({"--batch", "--json=-", "--threads=1", params, list(listed)});
    EXPECT_EQ(piped.status, 1);
    EXPECT_TRUE(piped.out == kavo_test::slurp(lines));
}

TEST_F(Batch, AsksNothingAndTakesTheDefaultsWithoutAParameterFile) {
    const std::string structure = source_path("examples/2MJB.model1.kavo-pdb");
    // What the prompts of a plain run would read: the batch must not.
    const auto batch = run_kavo({"--batch", list(structure + "\n")}, "2\n0.05\n");
    EXPECT_EQ(batch.status, 0) << batch.err;
    const auto defaults = run_kavo({"-A/dev/null", structure});
    ASSERT_EQ(defaults.status, 0);
    EXPECT_EQ(batch.out,
              banner() + "\n==> " + structure + " <==\n" + defaults.out.substr(banner().size()));
}

TEST_F(Batch, RefusalsBeforeAnyWork) {
    struct Case {
        std::vector<std::string> args;
        std::string err;
    };
    const std::string l = list("a.pdb\n");
    std::ofstream(dir_ / "lists.params") << "SELECT_FLAG: 1\n";
    const std::vector<Case> cases = {
        {{"--batch", (dir_ / "none.list").string()},
         "kavo: --batch: cannot open the list '" + (dir_ / "none.list").string() + "'\n"},
        {{"--batch", "-A" + (dir_ / "lists.params").string(), l},
         "kavo: --batch reads nothing from standard input, but SELECT_FLAG 1 asks there for "
         "lists: use SELECT_FLAG 0 in a batch\n"},
        {{"--batch", list("# empty\n")},
         "kavo: --batch: the list '" + (dir_ / "structures.list").string() +
             "' names no structure\n"},
    };
    for (const Case& c : cases) {
        const auto r = run_kavo(c.args);
        EXPECT_EQ(r.status, 1) << c.err;
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.out, banner());
    }
}

}  // namespace

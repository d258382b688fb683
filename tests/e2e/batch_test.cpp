// --batch against the executable: a list with a missing file, an mmCIF and a
// broken structure among good ones; every structure reported as its own run
// would report it, in list order, and the batch goes on past the failures.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "e2e/run_kavo.h"
#include "support/temp_dir.h"

namespace {

using kavo_test::banner;
using kavo_test::run_kavo;
using kavo_test::source_path;

// A last line without a newline is parsed too: end is then npos, substr takes the rest and the
// loop stops. An empty line or other text between the documents makes parse throw, so the test
// fails.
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

// Each line a JSON document, the text ending in a line end (or empty).
bool whole_lines(const std::string& text) {
    if (text.empty()) return true;
    if (text.back() != '\n') return false;
    size_t at = 0;
    while (at < text.size()) {
        const size_t end = text.find('\n', at);
        if (!nlohmann::json::accept(text.substr(at, end - at))) return false;
        at = end + 1;
    }
    return true;
}

std::vector<std::string> sorted_lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < text.size()) {
        const size_t end = text.find('\n', at);
        lines.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    std::sort(lines.begin(), lines.end());
    return lines;
}

bool lines_validate(const std::string& path) {
    const std::string cmd =
        "python3 -c 'import json, sys, jsonschema\n"
        "schema = json.load(open(sys.argv[2]))\n"
        "for line in open(sys.argv[1]): jsonschema.validate(json.loads(line), schema)' " +
        kavo_test::quote(path) + " " +
        kavo_test::quote(source_path("docs/kavo-report.schema.json"));
    return std::system(cmd.c_str()) == 0;
}

// The program with `args` in the background, its standard output and error
// in STEM.out and STEM.err.
pid_t spawn(const std::vector<std::string>& args, const std::filesystem::path& stem) {
    return kavo_test::spawn_kavo(args, stem.string() + ".out", stem.string() + ".err");
}

int wait_for(pid_t pid) {
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Until `path` holds `lines` line ends (or the process has ended).
void wait_for_lines(const std::string& path, size_t lines, pid_t pid) {
    for (int i = 0; i < 60000; ++i) {
        const std::string text = kavo_test::slurp(path);
        if (static_cast<size_t>(std::count(text.begin(), text.end(), '\n')) >= lines) return;
        int status = 0;
        if (waitpid(pid, &status, WNOHANG | WNOWAIT) == pid) return;
        usleep(1000);
    }
}

class Batch : public testing::Test {
protected:
    void SetUp() override {
        // Not a structure: no ATOM record the reader can take.
        std::ofstream(dir_ / "broken.pdb") << "HEADER    NOT A STRUCTURE\nATOM      1  N   abc\n";
    }

    std::string list(const std::string& text) {
        const auto p = dir_ / "structures.list";
        std::ofstream(p) << text;
        return p.string();
    }
    const kavo_test::TempDir scratch_{"kavo_batch"};
    const std::filesystem::path dir_ = scratch_.path();
};

struct Entry {
    std::string structure;  // as the batch names it
    std::string couplings;  // "" for none
};

TEST_F(Batch, EachStructureAsItsOwnRunInListOrderPastFailures) {
    const std::string ex = source_path("examples/");
    // The full names, as the headings show them. The list below gives missing.pdb and broken.pdb
    // without a folder, so the match also proves how relative names are resolved.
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
    // Three threads share five structures, so they may finish in another order than the list has;
    // the output must not show it.
    const auto batch = run_kavo({"--batch", "--threads=3", params, list(listed)});
    // One failure is enough for status 1, though the other structures are still done.
    EXPECT_EQ(batch.status, 1);

    // The expected text is put together from single runs. Each of them prints the banner but the
    // batch prints it once, so it is cut from each single output before the heading goes in front.
    std::string want_out = banner(), want_err;
    int failed = 0;
    for (const Entry& e : entries) {
        std::vector<std::string> args = {params};
        if (!e.couplings.empty()) args.push_back("-D" + e.couplings);
        args.push_back(e.structure);
        const auto one = run_kavo(args);
        failed += one.status != 0;
        // rfind with position 0 tests whether the text starts with the banner. This has to hold
        // before substr cuts off that many characters.
        ASSERT_EQ(one.out.rfind(banner(), 0), 0u) << e.structure;
        const std::string head = "\n==> " + e.structure + " <==\n";
        want_out += head + one.out.substr(banner().size());
        // A heading on standard error appears just for a structure that wrote something there.
        if (!one.err.empty()) want_err += head + one.err;
    }
    EXPECT_EQ(failed, 2);
    want_err += "kavo --batch: 5 structures, 2 failed\n";
    EXPECT_EQ(batch.out, want_out);
    EXPECT_EQ(batch.err, want_err);

    // The same bytes whatever the number of threads.
    const auto one_thread = run_kavo({"--batch", "--threads=1", params, list(listed)});
    EXPECT_EQ(one_thread.status, 1);
    // Compared as plain truth values, so a difference does not print two whole outputs.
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
    EXPECT_EQ(docs[3]["error"], "run-time error...\nNo atoms found in the PDB file ... (" +
                                    names[3] + ")\n...now exiting to system...\n");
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
        bool banner = true;
    };
    const std::string l = list("a.pdb\n");
    std::ofstream(dir_ / "lists.params") << "SELECT_FLAG: 1\n";
    const std::string structure = source_path("examples/2MJB.model1.kavo-pdb");
    const std::string reads = (dir_ / "reads.list").string();
    std::ofstream(reads) << structure << "\n";
    const std::vector<Case> cases = {
        {{"--batch", (dir_ / "none.list").string()},
         "kavo: --batch: cannot open the list '" + (dir_ / "none.list").string() + "'\n"},
        {{"--batch", "-A" + (dir_ / "lists.params").string(), l},
         "kavo: --batch reads nothing from standard input, but SELECT_FLAG 1 asks there for "
         "lists: use SELECT_FLAG 0 in a batch\n"},
        {{"--batch", list("# empty\n")},
         "kavo: --batch: the list '" + (dir_ / "structures.list").string() +
             "' names no structure\n"},
        {{"--batch", "--resume", l},
         "kavo: --resume needs --json=FILE naming a regular file: it keeps the lines already in "
         "that file and runs the structures that have none\n",
         false},
        {{"--batch", "--resume", "--json=-", l},
         "kavo: --resume needs --json=FILE naming a regular file: it keeps the lines already in "
         "that file and runs the structures that have none\n",
         false},
        {{"--batch", "--json=" + reads, reads},
         "kavo: cannot write --json file '" + reads + "': it is the batch list this run reads\n"},
        {{"--batch", "--json=" + structure, reads},
         "kavo: cannot write --json file '" + structure +
             "': it is a structure file of the batch (list line 1)\n"},
    };
    for (const Case& c : cases) {
        const auto r = run_kavo(c.args);
        EXPECT_EQ(r.status, 1) << c.err;
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.out, c.banner ? banner() : "");
    }
}

// Every line validates against the schema, failed ones included; a list
// line that cannot be read fails with its number and the batch goes on.
TEST_F(Batch, FailedLinesAndFoldersValidateAgainstTheSchema) {
    const std::string good = source_path("examples/2MJB.model1.kavo-pdb");
    const std::string listed = good + "\nmissing.pdb\n" + good + " a.dc extra\n\"open.pdb\n" +
                               "broken.pdb\n" + good + "\n";
    const std::string lines = (dir_ / "out.jsonl").string();
    const std::string l = list(listed);
    const auto r = run_kavo({"--batch", "--json=" + lines, l});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("kavo --batch: 6 structures, 4 failed\n"), std::string::npos) << r.err;
    const auto docs = json_lines(kavo_test::slurp(lines));
    ASSERT_EQ(docs.size(), 6u);
    const int status[] = {0, 1, 1, 1, 1, 0};
    for (size_t i = 0; i < docs.size(); ++i) {
        EXPECT_EQ(docs[i]["status"], status[i]) << i;
        EXPECT_EQ(docs[i]["list_line"], static_cast<int>(i) + 1);
    }
    EXPECT_EQ(docs[2]["structure"], good + " a.dc extra");
    EXPECT_EQ(
        docs[2]["error"],
        "kavo: --batch: " + l + " line 3: more than a structure and a coupling file: 'extra'\n");
    EXPECT_EQ(docs[3]["error"], "kavo: --batch: " + l + " line 4: a quote (\") is not closed\n");
    EXPECT_NE(r.err.find("\n==> \"open.pdb <==\nkavo: --batch: " + l + " line 4"),
              std::string::npos);
    EXPECT_TRUE(lines_validate(lines));

    // A folder: its structure files in name order, the others in a note.
    const auto folder = dir_ / "folder";
    std::filesystem::create_directories(folder);
    std::filesystem::copy_file(good, folder / "b.pdb");
    std::filesystem::copy_file(source_path("examples/2MJB.pdb.gz"), folder / "a.PDB.gz");
    std::ofstream(folder / "README.md") << "notes\n";
    const auto f = run_kavo({"--batch", "--json=" + lines, "--model=1", folder.string()});
    EXPECT_EQ(f.status, 0) << f.err;
    EXPECT_NE(f.err.find("note: " + folder.string() +
                         ": 1 file without a structure file's ending left out (endings taken: "
                         ".pdb, .ent, .cif, .mmcif, .kavo-pdb, each also with .gz): README.md"),
              std::string::npos)
        << f.err;
    const auto fdocs = json_lines(kavo_test::slurp(lines));
    ASSERT_EQ(fdocs.size(), 2u);
    EXPECT_EQ(fdocs[0]["structure"], (folder / "a.PDB.gz").string());
    EXPECT_EQ(fdocs[1]["structure"], (folder / "b.pdb").string());
    for (const auto& d : fdocs) EXPECT_FALSE(d.contains("list_line"));
    EXPECT_TRUE(lines_validate(lines));
}

// A second writer of one output is refused while the first holds it; two
// batches started together leave whole lines of one of them.
TEST_F(Batch, ConcurrentBatchesOnOnePathDoNotMix) {
    std::string listed;
    for (int i = 0; i < 60; ++i) listed += source_path("examples/2MJB.model1.kavo-pdb") + "\n";
    const std::string l = list(listed);
    const std::string out = (dir_ / "out.jsonl").string();
    {
        std::ofstream(out) << "kept\n";
        const int fd = open(out.c_str(), O_RDONLY);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(flock(fd, LOCK_EX), 0);
        const auto r = run_kavo({"--batch", "--json=" + out, l});
        close(fd);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "kavo: cannot write --json file '" + out +
                             "': another batch is writing it (the file is locked)\n");
        EXPECT_EQ(kavo_test::slurp(out), "kept\n");
    }
    const pid_t a = spawn({"--batch", "--threads=1", "--json=" + out, l}, dir_ / "a");
    const pid_t b = spawn({"--batch", "--threads=1", "--json=" + out, l}, dir_ / "b");
    const int sa = wait_for(a), sb = wait_for(b);
    EXPECT_TRUE(sa == 0 || sb == 0) << sa << " " << sb;
    for (const auto& [status, name] : {std::pair{sa, "a"}, std::pair{sb, "b"}}) {
        if (status == 0) continue;
        EXPECT_NE(kavo_test::slurp(dir_ / (std::string(name) + ".err")).find("is locked"),
                  std::string::npos);
    }
    const std::string text = kavo_test::slurp(out);
    EXPECT_TRUE(whole_lines(text));
    EXPECT_EQ(json_lines(text).size(), 60u);
}

// Killed at any time, a batch leaves whole lines; --resume then completes
// the file to the lines of an uninterrupted run. INT, TERM and HUP end it
// with their own status.
// The last entry is a FIFO nobody writes while the batch is killed, so
// however slow the machine, the run is still going when the signal comes
// and that line at least is missing; before the resume it becomes a
// structure file again.
TEST_F(Batch, KilledBatchLeavesWholeLinesAndResumeCompletesThem) {
    const std::string ex = source_path("examples/");
    const std::filesystem::path held = dir_ / "held.pdb";
    std::string listed;
    for (int i = 0; i < 70; ++i)
        listed += ex + "2MJB.model1.kavo-pdb " + ex +
                  "2MJB.tensor501.Nflip.kavo-dc\nmissing.pdb\n" + ex + "2OED.pdb\n";
    listed += held.string() + "\n";
    const std::string l = list(listed);
    const std::string a = "-A" + ex + "bicelle.params";
    const auto make_structure = [&] {
        std::filesystem::remove(held);
        std::filesystem::copy_file(ex + "2OED.pdb", held);
    };
    make_structure();
    const std::string whole = (dir_ / "whole.jsonl").string();
    const int want_status = run_kavo({"--batch", "--threads=2", "--json=" + whole, a, l}).status;
    EXPECT_EQ(want_status, 1);
    const std::vector<std::string> want = sorted_lines(kavo_test::slurp(whole));
    ASSERT_EQ(want.size(), 211u);
    for (int sig : {SIGKILL, SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(strsignal(sig));
        std::filesystem::remove(held);
        ASSERT_EQ(mkfifo(held.c_str(), 0600), 0);
        const std::string out = (dir_ / "cut.jsonl").string();
        std::filesystem::remove(out);
        const pid_t pid = spawn({"--batch", "--threads=2", "--json=" + out, a, l}, dir_ / "run");
        wait_for_lines(out, 3, pid);
        kill(pid, sig);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << status;
        const std::string cut = kavo_test::slurp(out);
        EXPECT_TRUE(whole_lines(cut));
        EXPECT_LT(json_lines(cut).size(), 211u);
        make_structure();
        const auto resumed =
            run_kavo({"--batch", "--resume", "--threads=2", "--json=" + out, a, l});
        EXPECT_EQ(resumed.status, want_status);
        EXPECT_NE(resumed.err.find("note: --resume: "), std::string::npos);
        EXPECT_TRUE(sorted_lines(kavo_test::slurp(out)) == want);
    }
    // Nothing left to run: the file stays as it is.
    const auto again = run_kavo({"--batch", "--resume", "--json=" + whole, a, l});
    EXPECT_EQ(again.status, want_status);
    EXPECT_NE(again.err.find("note: --resume: 211 of 211 structures have their lines in"),
              std::string::npos);
    EXPECT_TRUE(sorted_lines(kavo_test::slurp(whole)) == want);
}

}  // namespace

// The --batch list: comments, optional coupling files, paths from the
// list's folder, and the lists that are refused.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "cli/batch_list.h"
#include "core/error.h"
#include "support/temp_dir.h"

namespace {

using kavo::read_batch_list;

// Gives each test a scratch folder with a "lists" folder inside. Lists are written there and not
// in the scratch root, so that a path resolved from any other folder shows up as a wrong
// expectation. The structures named in the lists are never created, since reading a list must not
// depend on them.
class BatchList : public testing::Test {
protected:
    void SetUp() override { std::filesystem::create_directories(dir_ / "lists"); }
    // Every call overwrites the same run.list, so a test has to read one list before it writes the
    // next. The text goes in as it stands, with no line end added.
    std::string write(const std::string& text) {
        const auto p = dir_ / "lists" / "run.list";
        // The stream is a temporary that closes at the end of this statement, so the text is on
        // disk before the path is handed back.
        std::ofstream(p) << text;
        return p.string();
    }
    std::string refusal(const std::string& path) {
        try {
            read_batch_list(path);
        } catch (const kavo::Fatal& e) {
            return e.text();
        }
        // No refusal text looks like this, so a list that is wrongly accepted fails the comparison
        // with a readable value.
        return "(accepted)";
    }
    // Must stay declared before dir_, which is initialised from it, as members are built in order
    // of declaration.
    const kavo_test::TempDir scratch_{"kavo_batch_list"};
    const std::filesystem::path dir_ = scratch_.path();
};

TEST_F(BatchList, PathsFromTheListsFolderCouplingsOptionalCommentsSkipped) {
    const std::string list = write(
        "# models of one run\n"
        "\n"
        "a.pdb\n"
        "  ../b.cif.gz   couplings/b.dc  # measured in bicelles\n"
        "/abs/c.pdb /abs/c.dc\n"
        "   # only a comment\n"
        "d.pdb");  // no line end at the end
    const auto e = read_batch_list(list);
    const std::string lists = (dir_ / "lists").string();
    ASSERT_EQ(e.size(), 4u);
    EXPECT_EQ(e[0].structure, lists + "/a.pdb");
    EXPECT_FALSE(e[0].couplings);
    EXPECT_EQ(e[0].line, 3);
    // The ".." is resolved in the text of the path: the result has no "lists/.." left in it.
    EXPECT_EQ(e[1].structure, dir_.string() + "/b.cif.gz");
    // value_or turns a missing coupling file into an ordinary mismatch, without reading an empty
    // optional.
    EXPECT_EQ(e[1].couplings.value_or(""), lists + "/couplings/b.dc");
    EXPECT_EQ(e[1].line, 4);
    EXPECT_EQ(e[2].structure, "/abs/c.pdb");
    EXPECT_EQ(e[2].couplings.value_or(""), "/abs/c.dc");
    EXPECT_EQ(e[3].structure, lists + "/d.pdb");
    EXPECT_EQ(e[3].line, 7);
}

// Blanks in paths: double quotes (with \" and \\ inside) or a backslash
// before the blank; '#' inside quotes or after a backslash is no comment.
TEST_F(BatchList, QuotedAndEscapedPaths) {
    const std::string lists = (dir_ / "lists").string();
    // The lines are C++ literals, so each backslash of the list is doubled here. The third case
    // has its quotes in the middle of a word: they protect the blank and then vanish, leaving one
    // path. In the last case '#' starts a comment although no blank precedes it.
    const struct {
        const char* line;
        const char* structure;  // from the list's folder
        const char* couplings;  // "" for none
    } cases[] = {
        {"\"my data/a.pdb\"", "my data/a.pdb", ""},
        {"my\\ data/a.pdb   \"c d.dc\"  # comment", "my data/a.pdb", "c d.dc"},
        {"x\"y z\"w.pdb", "xy zw.pdb", ""},
        {"\"say \\\"hi\\\".pdb\" back\\\\slash.dc", "say \"hi\".pdb", "back\\slash.dc"},
        {"\"#1.pdb\" \\#2.dc", "#1.pdb", "#2.dc"},
        {"a.pdb#comment", "a.pdb", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const auto e = read_batch_list(write(std::string(c.line) + "\n"));
        ASSERT_EQ(e.size(), 1u);
        EXPECT_EQ(e[0].fault, "");
        EXPECT_EQ(e[0].structure, lists + "/" + c.structure);
        // The first character tells whether a coupling file is expected; for "" it is the
        // terminating zero.
        EXPECT_EQ(e[0].couplings.value_or(""), *c.couplings ? lists + "/" + c.couplings : "");
    }
}

// A line that cannot be read is an entry of its own, with its fault; the
// lines around it are read.
TEST_F(BatchList, MalformedLinesBecomeFailedEntries) {
    const std::string list = write(
        "a.pdb\n"
        "b.pdb b.dc extra\n"
        "\"open.pdb\n"
        "end\\\n"
        "\"\" x.dc\n"
        "c.pdb\n");
    const auto e = read_batch_list(list);
    ASSERT_EQ(e.size(), 6u);
    const std::string lists = (dir_ / "lists").string();
    EXPECT_EQ(e[0].structure, lists + "/a.pdb");
    EXPECT_EQ(e[5].structure, lists + "/c.pdb");
    EXPECT_EQ(e[5].line, 6);
    const char* faults[] = {"more than a structure and a coupling file: 'extra'",
                            "a quote (\") is not closed", "the line ends in a backslash",
                            "an empty path (\"\")"};
    // A faulty entry carries its raw line as the structure, so that it can still be named to the
    // user.
    const char* texts[] = {"b.pdb b.dc extra", "\"open.pdb", "end\\", "\"\" x.dc"};
    for (int i = 0; i < 4; ++i) {
        const kavo::BatchEntry& v = e[static_cast<size_t>(i) + 1];
        EXPECT_EQ(v.line, i + 2);
        EXPECT_EQ(v.structure, texts[i]);
        EXPECT_EQ(v.fault, "kavo: --batch: " + list + " line " + std::to_string(i + 2) + ": " +
                               faults[i] + "\n");
    }
    for (size_t i : {0u, 5u}) EXPECT_EQ(e[i].fault, "");
}

TEST_F(BatchList, RefusedListsNameTheListAndTheLine) {
    EXPECT_EQ(refusal((dir_ / "none.list").string()),
              "kavo: --batch: cannot open the list '" + (dir_ / "none.list").string() + "'\n");
    EXPECT_EQ(refusal(dir_.string()),
              "kavo: --batch: '" + dir_.string() + "' is a folder, not a list of structures\n");
    const std::string empty = write("# nothing\n\n");
    EXPECT_EQ(refusal(empty), "kavo: --batch: the list '" + empty + "' names no structure\n");
    // One endless line (the list is /dev/zero, say) ends at the line limit.
    const std::string endless = write("a.pdb\n" + std::string((1 << 20) + 1, 'x'));
    EXPECT_EQ(refusal(endless), "kavo: batch list '" + endless +
                                    "', line 2: longer than 1 MiB; no batch list has such lines\n");
    // This device delivers zero bytes without end and never a line end, so the call returns only
    // if the limit is applied while reading.
    EXPECT_EQ(refusal("/dev/zero"),
              "kavo: batch list '/dev/zero', line 1: longer than 1 MiB; no batch list has such "
              "lines\n");
}

TEST(StructureFileName, ByItsEndingInAnyCaseAlsoGzipped) {
    for (const char* name : {"a.pdb", "A.PDB", "pdb1ubi.ent", "x.cif", "x.mmCIF", "m.kavo-pdb",
                             "a.pdb.gz", "x.CIF.GZ"})
        EXPECT_TRUE(kavo::is_structure_file_name(name)) << name;
    // ".pdb" has an ending but no name before it, and "a.gz" has nothing left to judge once .gz is
    // taken off.
    for (const char* name : {"a.txt", "pdb", ".pdb", "a.gz", "a.pdb.bz2", "a.pdb~", "notes.md"})
        EXPECT_FALSE(kavo::is_structure_file_name(name)) << name;
}

// A folder: its structure files by name, the others handed back.
TEST_F(BatchList, FolderRunsItsStructureFilesInNameOrder) {
    const auto d = dir_ / "folder";
    // A folder with a structure ending. It must turn up neither among the entries nor in left_out.
    std::filesystem::create_directories(d / "sub.pdb");
    // Created out of name order, so that sorted results cannot come from the order of creation.
    for (const char* name : {"b.cif.gz", "a.pdb", "README.md", "c.ent", "notes.txt"})
        std::ofstream(d / name) << "x";
    std::vector<std::string> left_out;
    const auto e = kavo::read_batch_folder(d.string(), left_out);
    ASSERT_EQ(e.size(), 3u);
    EXPECT_EQ(e[0].structure, (d / "a.pdb").string());
    EXPECT_EQ(e[1].structure, (d / "b.cif.gz").string());
    EXPECT_EQ(e[2].structure, (d / "c.ent").string());
    for (const auto& x : e) EXPECT_EQ(x.line, 0);
    EXPECT_EQ(left_out, (std::vector<std::string>{"README.md", "notes.txt"}));
    std::vector<std::string> none;
    std::filesystem::create_directories(dir_ / "empty");
    std::ofstream(dir_ / "empty" / "x.txt") << "x";
    try {
        kavo::read_batch_folder((dir_ / "empty").string(), none);
        // Reached only if the folder was accepted; without it a missing refusal would pass
        // unnoticed.
        ADD_FAILURE();
    } catch (const kavo::Fatal& f) {
        EXPECT_EQ(f.text(), "kavo: --batch: the folder '" + (dir_ / "empty").string() +
                                "' holds no structure file (endings .pdb, .ent, .cif, .mmcif, "
                                ".kavo-pdb, each also with .gz)\n");
    }
}

}  // namespace

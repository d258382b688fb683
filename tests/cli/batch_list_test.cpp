// The --batch list: comments, optional coupling files, paths from the
// list's folder, and the lists that are refused.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "cli/batch_list.h"
#include "core/error.h"

namespace {

using kavo::read_batch_list;

class BatchList : public testing::Test {
protected:
    void SetUp() override {
        std::string tmpl = (std::filesystem::temp_directory_path() / "kavo_batch_XXXXXX").string();
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir_ = tmpl;
        std::filesystem::create_directories(dir_ / "lists");
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    std::string write(const std::string& text) {
        const auto p = dir_ / "lists" / "run.list";
        std::ofstream(p) << text;
        return p.string();
    }
    std::string refusal(const std::string& path) {
        try {
            read_batch_list(path);
        } catch (const kavo::Fatal& e) {
            return e.text();
        }
        return "(accepted)";
    }
    std::filesystem::path dir_;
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
    EXPECT_EQ(e[1].structure, dir_.string() + "/b.cif.gz");
    EXPECT_EQ(e[1].couplings.value_or(""), lists + "/couplings/b.dc");
    EXPECT_EQ(e[1].line, 4);
    EXPECT_EQ(e[2].structure, "/abs/c.pdb");
    EXPECT_EQ(e[2].couplings.value_or(""), "/abs/c.dc");
    EXPECT_EQ(e[3].structure, lists + "/d.pdb");
    EXPECT_EQ(e[3].line, 7);
}

TEST_F(BatchList, RefusedListsNameTheListAndTheLine) {
    EXPECT_EQ(refusal((dir_ / "none.list").string()),
              "kavo: --batch: cannot open the list '" + (dir_ / "none.list").string() + "'\n");
    EXPECT_EQ(refusal(dir_.string()),
              "kavo: --batch: '" + dir_.string() + "' is a folder, not a list of structures\n");
    const std::string three = write("a.pdb\nb.pdb b.dc extra\n");
    EXPECT_EQ(refusal(three), "kavo: --batch: " + three +
                                  " line 2: more than a structure and a coupling file: 'extra'\n");
    const std::string empty = write("# nothing\n\n");
    EXPECT_EQ(refusal(empty), "kavo: --batch: the list '" + empty + "' names no structure\n");
}

}  // namespace

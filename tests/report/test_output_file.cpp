// The line output of batches: whole lines kept or emptied, one writer at a
// time.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>

#include "core/error.h"
#include "e2e/run_kavo.h"
#include "report/output_file.h"
#include "support/fatal.h"
#include "support/temp_dir.h"

namespace kavo {
namespace {

using kavo_test::fatal_text;
using kavo_test::slurp;
using kavo_test::TempDir;

TEST(LineOutput, KeepsWholeLinesOrEmptiesTheFile) {
    TempDir dir("kavo_line_output");
    const std::string path = (dir / "lines.jsonl").string();
    std::ofstream(path) << "{\"a\":1}\n{\"b\":2}\n{\"c\":";  // a line cut by a kill
    {
        // Opening with true cuts the file back to its last newline, so the fragment of the third
        // record is gone from disk before any append; otherwise the next record would be glued
        // onto it.
        LineOutput out("json", path, true);
        EXPECT_TRUE(out.regular());
        EXPECT_EQ(out.existing(), "{\"a\":1}\n{\"b\":2}\n");
        EXPECT_EQ(slurp(path), "{\"a\":1}\n{\"b\":2}\n");
        out.append("{\"c\":3}\n");
        out.close();
    }
    EXPECT_EQ(slurp(path), "{\"a\":1}\n{\"b\":2}\n{\"c\":3}\n");
    {
        // With false the old lines go as soon as the object is built. No close() follows here, so
        // leaving the scope alone must bring "x\n" to disk.
        LineOutput out("json", path, false);
        EXPECT_EQ(out.existing(), "");
        EXPECT_EQ(slurp(path), "");
        out.append("x\n");
    }
    EXPECT_EQ(slurp(path), "x\n");
}

TEST(LineOutput, ASecondWriterIsRefusedWhileTheFirstLives) {
    TempDir dir("kavo_line_lock");
    const std::string path = (dir / "lines.jsonl").string();
    // Held by pointer so that reset() can end the first writer, and with it the lock, in the
    // middle of the test.
    auto first = std::make_unique<LineOutput>("json", path, false);
    first->append("one\n");
    EXPECT_EQ(fatal_text([&] { LineOutput("json", path, true); }),
              "kavo: cannot write --json file '" + path +
                  "': another batch is writing it (the file is locked)\n");
    // The refused open changed nothing, and the appended line is readable while its writer still
    // lives.
    EXPECT_EQ(slurp(path), "one\n");
    first.reset();
    LineOutput second("json", path, true);
    EXPECT_EQ(second.existing(), "one\n");
}

}  // namespace
}  // namespace kavo

// Input without bound and limits beyond reason, through the executable: an
// endless device in every input slot, a gzip bomb, an endless coupling line,
// --max-input, and the ceilings of --threads and --errors.
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "e2e/run_kavo.h"
#include "support/gzip.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using kavo_test::gzip;
using kavo_test::run_kavo;
using kavo_test::source_path;
using kavo_test::TempDir;

const std::string structure = source_path("examples/2MJB.model1.kavo-pdb");
const std::string params = "-A" + source_path("examples/bicelle.params");

// The run's exit status, standard error and the most memory it held.
struct Measured {
    int status = -1;
    std::string err;
    long max_rss_kb = 0;
};

Measured run_measured(const std::vector<std::string>& args, const fs::path& dir) {
    const std::string err = (dir / "err").string();
    const pid_t pid = kavo_test::spawn_kavo(args, "/dev/null", err);
    Measured m;
    int status = 0;
    struct rusage usage {};
    if (wait4(pid, &status, 0, &usage) != pid) return m;
    m.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    m.err = kavo_test::slurp(err);
    m.max_rss_kb = usage.ru_maxrss;
    return m;
}

// /dev/zero, one endless line, in each place a run reads a file: each ends
// with a message naming the file and status 1.
TEST(InputLimits, EndlessDeviceInEveryInputSlot) {
    TempDir dir("kavo_limits_zero");
    std::ofstream(dir / "zero.list") << "/dev/zero\n" << structure << " /dev/zero\n";
    struct Case {
        const char* slot;
        std::vector<std::string> args;
        std::string message;
    };
    const std::string line = "', line 1: longer than 1 MiB; no ";
    const std::vector<Case> cases = {
        {"structure", {params, "/dev/zero"}, "kavo: structure file '/dev/zero" + line},
        {"couplings", {params, "-D/dev/zero", structure}, "kavo: coupling file '/dev/zero" + line},
        {"parameter file", {"-A/dev/zero", structure}, "/dev/zero, line 1"},
        {"batch list", {"--batch", "/dev/zero"}, "kavo: batch list '/dev/zero" + line},
        {"listed structure",
         {"--batch", params, (dir / "zero.list").string()},
         "kavo: structure file '/dev/zero" + line},
        {"listed couplings",
         {"--batch", params, (dir / "zero.list").string()},
         "kavo: coupling file '/dev/zero" + line},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.slot);
        const Measured r = run_measured(c.args, dir.path());
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        if (!kavo_test::sanitized_build) {
            EXPECT_LT(r.max_rss_kb, 200 * 1024);
        }
    }
}

// A stream that decompresses to more than the limit ends once the limit is
// passed, holding a fraction of it in memory; one that expands into a
// single endless line ends at the line limit.
TEST(InputLimits, GzipBombEndsAtTheLimitInLittleMemory) {
    TempDir dir("kavo_limits_bomb");
    std::string lines;
    while (lines.size() < (std::size_t{16} << 20)) lines += "REMARK   1 NOTHING TO SEE\n";
    const std::string member = gzip(lines);
    {
        std::ofstream bomb(dir / "bomb.pdb.gz", std::ios::binary);
        // 2 GiB and a little more, decompressed.
        for (std::size_t total = 0; total <= (std::size_t{2} << 30); total += lines.size())
            bomb << member;
    }
    {
        std::ofstream zeros(dir / "zeros.pdb.gz", std::ios::binary);
        const std::string z = gzip(std::string(std::size_t{16} << 20, '\0'));
        for (int i = 0; i < 200; ++i) zeros << z;
    }
    const struct {
        const char* name;
        std::string message;
    } cases[] = {
        {"bomb.pdb.gz",
         "' decompresses to more than 2 GiB, the most a run reads "
         "(--max-input=SIZE sets another limit)\n"},
        {"zeros.pdb.gz", "', line 1: longer than 1 MiB; no structure file has such lines\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = (dir / c.name).string();
        const Measured r = run_measured({params, path}, dir.path());
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "kavo: structure file '" + path + c.message);
        if (!kavo_test::sanitized_build) {
            EXPECT_LT(r.max_rss_kb, 1000 * 1000);
        }
    }
}

// --max-input: a limit below a file's size refuses it, read or decompressed;
// a generous one changes nothing.
TEST(InputLimits, MaxInputSetsTheLimit) {
    const std::string gz = source_path("examples/2MJB.pdb.gz");
    const auto plain = run_kavo({params, "--model=1", gz});
    ASSERT_EQ(plain.status, 0);
    const auto roomy = run_kavo({params, "--model=1", "--max-input=100M", gz});
    EXPECT_EQ(roomy.status, 0);
    EXPECT_EQ(roomy.out, plain.out);
    EXPECT_EQ(roomy.err, plain.err);
    const struct {
        const char* size;
        std::string message;
    } cases[] = {
        {"10K", "kavo: structure file '" + gz + "' holds more than 10 KiB"},
        {"1M", "kavo: structure file '" + gz + "' decompresses to more than 1 MiB"},
    };
    for (const auto& c : cases) {
        const auto r = run_kavo({params, "--model=1", std::string("--max-input=") + c.size, gz});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err.rfind(c.message, 0), 0u) << r.err;
    }
}

// A coupling file with one line beyond the limit: file and line named.
TEST(InputLimits, LongCouplingLineNamesFileAndLine) {
    TempDir dir("kavo_limits_dc");
    const std::string dc = (dir / "long.dc").string();
    std::ofstream(dc) << "2 5.0 0\n3 -4.0 0\n4 " << std::string((1 << 20) + 1, '1') << " 0\n";
    const auto r = run_kavo({params, "-D" + dc, structure});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("kavo: coupling file '" + dc +
                         "', line 3: longer than 1 MiB; no coupling file has such lines\n"),
              std::string::npos)
        << r.err;
}

// Couplings from a FIFO are read once: the run neither hangs on a second
// opening nor loses the format it read.
TEST(InputLimits, CouplingsFromAFifoAreReadOnce) {
    TempDir dir("kavo_limits_fifo");
    const std::string mr = source_path("tests/data/couplings/2OED.mr");
    const std::string gb3 = source_path("examples/2OED.pdb");
    const std::string fifo = (dir / "couplings").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string json = (dir / "run.json").string();
    const auto plain = run_kavo({params, "-D" + mr, "--rdc-set=501", gb3});
    const auto piped = run_kavo(
        {params, "-D" + fifo, "--rdc-set=501", "--json=" + json, gb3}, "", {},
        "(cat " + kavo_test::quote(mr) + " >" + kavo_test::quote(fifo) + " &); timeout 60 ");
    EXPECT_EQ(piped.status, 0) << piped.err;
    EXPECT_TRUE(piped.out == plain.out);
    EXPECT_NE(kavo_test::slurp(json).find("\"couplings_format\": \"xplor\""), std::string::npos);
}

int cores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    return sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 1;
}

// --threads beyond 4 per processor is lowered with a note, and the report
// is the one of any other thread count; --errors beyond its ceiling is
// refused naming the option.
TEST(InputLimits, ThreadsAndErrorsHaveCeilings) {
    const auto plain = run_kavo({params, structure});
    const auto many = run_kavo({params, "--threads=100000", structure});
    EXPECT_EQ(many.status, 0);
    EXPECT_EQ(many.out, plain.out);
    const int n = cores();
    EXPECT_EQ(many.err, "note: --threads=100000 is more than 4 threads for each of the " +
                            std::to_string(n) + " processors available: " + std::to_string(4 * n) +
                            " threads are used\n" + plain.err);
    const std::string dc = "-D" + source_path("examples/2MJB.tensor501.Nflip.kavo-dc");
    const auto errors = run_kavo({params, dc, "--errors=1000001", structure});
    EXPECT_EQ(errors.status, 1);
    EXPECT_EQ(errors.err,
              "kavo: bad value '1000001' for --errors: accepted is a whole number from 1 to "
              "1000000\n");
    EXPECT_EQ(errors.out, "");
}

}  // namespace

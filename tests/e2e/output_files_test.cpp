// What --json and --plot do to the paths they are given, through the
// executable: the kind of file a path names survives the run, an output that
// is also an input is refused, and a write that fails ends the run.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "e2e/run_kavo.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using kavo_test::quote;
using kavo_test::run_kavo;
using kavo_test::slurp;
using kavo_test::source_path;
using kavo_test::TempDir;

const std::string structure = source_path("examples/2MJB.model1.kavo-pdb");
const std::string couplings = source_path("examples/2MJB.tensor501.Nflip.kavo-dc");
const std::string params = source_path("examples/bicelle.params");

std::vector<std::string> run_args(std::vector<std::string> outputs) {
    std::vector<std::string> a = {"-A" + params, "-D" + couplings};
    a.insert(a.end(), outputs.begin(), outputs.end());
    a.push_back(structure);
    return a;
}

// The command line of run_args for a shell.
std::string command(const std::vector<std::string>& args) {
    std::string cmd = quote(KAVO_BINARY);
    for (const auto& a : args) {
        cmd += ' ';
        cmd += quote(a);
    }
    return cmd;
}

// Runs a shell command; its exit status.
int shell(const std::string& cmd) {
    const int rc = std::system(("bash -c " + quote(cmd)).c_str());
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

mode_t umask_now() {
    const mode_t m = umask(0);
    umask(m);
    return m;
}

struct stat lstat_of(const fs::path& p) {
    struct stat st {};
    EXPECT_EQ(lstat(p.c_str(), &st), 0) << p;
    return st;
}

bool is_json(const std::string& text) {
    return !text.empty() && nlohmann::json::accept(text) && text.back() == '\n';
}

// A path that writes to a device behaving as /dev/null (minor 3) or
// /dev/full (minor 7): a node of our own where the system lets us make one
// (root); otherwise a link to the machine's own, which a user who is not root
// can write but never replace, so a run that tried would fail the test, not
// harm the machine. False only for a root without device nodes.
bool make_device(const fs::path& p, unsigned minor) {
    if (mknod(p.c_str(), S_IFCHR | 0666, makedev(1, minor)) == 0) return true;
    if (geteuid() == 0) return false;
    fs::create_symlink(minor == 3 ? "/dev/null" : "/dev/full", p);
    return true;
}

// Each kind of path keeps its kind; a regular file its mode; a link stays a
// link to the same target, which receives the document.
TEST(OutputFiles, WhatThePathNamesIsKept) {
    TempDir dir("kavo_output_kinds");
    struct Case {
        const char* name;
        void (*prepare)(const fs::path& dir);
        const char* path;     // given to --json
        const char* written;  // where the document lands
        mode_t mode;          // of the file written; 0: 0666 less the umask
    };
    const Case cases[] = {
        {"new name", [](const fs::path&) {}, "new.json", "new.json", 0},
        {"mode 600",
         [](const fs::path& d) {
             std::ofstream(d / "private.json") << "old";
             fs::permissions(d / "private.json", fs::perms(0600));
         },
         "private.json", "private.json", 0600},
        {"mode 640",
         [](const fs::path& d) {
             std::ofstream(d / "shared.json") << "old";
             fs::permissions(d / "shared.json", fs::perms(0640));
         },
         "shared.json", "shared.json", 0640},
        {"relative link",
         [](const fs::path& d) {
             fs::create_directories(d / "sub");
             std::ofstream(d / "sub/real.json") << "old";
             fs::permissions(d / "sub/real.json", fs::perms(0600));
             fs::create_symlink("sub/real.json", d / "link.json");
         },
         "link.json", "sub/real.json", 0600},
        {"link to a link",
         [](const fs::path& d) {
             std::ofstream(d / "far.json") << "old";
             fs::permissions(d / "far.json", fs::perms(0604));
             fs::create_symlink(d / "far.json", d / "near.json");
             fs::create_symlink("near.json", d / "first.json");
         },
         "first.json", "far.json", 0604},
        {"dangling link", [](const fs::path& d) { fs::create_symlink("made.json", d / "to.json"); },
         "to.json", "made.json", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.prepare(dir.path());
        const auto r = run_kavo(run_args({"--json=" + (dir / c.path).string()}));
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(is_json(slurp(dir / c.written)));
        const struct stat st = lstat_of(dir / c.written);
        EXPECT_TRUE(S_ISREG(st.st_mode));
        EXPECT_EQ(st.st_mode & 07777, c.mode != 0 ? c.mode : 0666 & ~umask_now());
        if (std::string(c.path) != c.written) {
            EXPECT_TRUE(fs::is_symlink(dir / c.path));
        }
    }
    // Nothing but the files above: no temporary file is left.
    int n = 0;
    for (const auto& e : fs::recursive_directory_iterator(dir.path()))
        n += e.path().filename().string().rfind(".kavo-tmp", 0) == 0;
    EXPECT_EQ(n, 0);
}

// A FIFO's reader gets the document (or the plot); the FIFO stays.
TEST(OutputFiles, FifoIsWrittenInPlace) {
    TempDir dir("kavo_output_fifo");
    for (const char* name : {"pipe.json", "pipe.svg"}) {
        SCOPED_TRACE(name);
        const fs::path fifo = dir / name;
        ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
        const std::string option = std::string(name).ends_with(".svg") ? "--plot=" : "--json=";
        const std::string cmd = "(" + command(run_args({option + fifo.string()})) +
                                " >/dev/null 2>" + quote((dir / "err").string()) + "; echo $? >" +
                                quote((dir / "rc").string()) + ") & timeout 60 cat " +
                                quote(fifo.string()) + " >" + quote((dir / "got").string()) +
                                "; wait";
        ASSERT_EQ(shell(cmd), 0);
        EXPECT_EQ(slurp(dir / "rc"), "0\n") << slurp(dir / "err");
        const std::string got = slurp(dir / "got");
        if (option == "--json=")
            EXPECT_TRUE(is_json(got));
        else
            EXPECT_NE(got.find("<svg"), std::string::npos);
        EXPECT_TRUE(S_ISFIFO(lstat_of(fifo).st_mode));
    }
}

// A device is opened and written, never replaced.
TEST(OutputFiles, DeviceIsWrittenInPlace) {
    TempDir dir("kavo_output_device");
    const fs::path null = dir / "null";
    if (!make_device(null, 3)) GTEST_SKIP() << "root without device nodes";
    const bool link = fs::is_symlink(null);
    const auto r = run_kavo(run_args({"--json=" + null.string()}));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(fs::status(null).type(), fs::file_type::character);
    EXPECT_EQ(fs::is_symlink(null), link);
}

TEST(OutputFiles, FolderAndLinkLoopAreRefused) {
    TempDir dir("kavo_output_refused");
    fs::create_directories(dir / "folder.json");
    fs::create_symlink("folder.json", dir / "to_folder.json");
    fs::create_symlink("loop_b.json", dir / "loop_a.json");
    fs::create_symlink("loop_a.json", dir / "loop_b.json");
    const struct {
        const char* path;
        const char* reason;
    } cases[] = {{"folder.json", "is a directory"},
                 {"to_folder.json", "is a directory"},
                 {"loop_a.json", "Too many levels of symbolic links"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const std::string path = (dir / c.path).string();
        const auto r = run_kavo(run_args({"--json=" + path}));
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "kavo: cannot write --json file '" + path + "': " + c.reason + "\n");
        EXPECT_EQ(r.out, "");
    }
}

// An output that is a file the run reads, or another output, is refused
// before anything is written; the file keeps its bytes.
TEST(OutputFiles, OutputThatIsAnInputIsRefused) {
    TempDir dir("kavo_output_inputs");
    const fs::path s = dir / "s.pdb", d = dir / "d.dc", a = dir / "a.params";
    fs::copy_file(structure, s);
    fs::copy_file(couplings, d);
    fs::copy_file(params, a);
    fs::create_hard_link(s, dir / "hard.pdb");
    fs::create_symlink(d, dir / "link.dc");
    const std::vector<std::string> inputs = {"-A" + a.string(), "-D" + d.string()};
    struct Case {
        std::vector<std::string> options;
        std::string message;
    };
    const std::string st = "it is the structure file this run reads";
    const std::vector<Case> cases = {
        {{"--json=" + s.string()}, "--json file '" + s.string() + "': " + st},
        {{"--json=" + (dir / "hard.pdb").string()}, st},
        {{"--json=" + (dir / "link.dc").string()}, "it is the coupling file this run reads (-D)"},
        {{"--plot=" + (dir / "link.dc").string() + ".svg", "--json=" + a.string()},
         "it is the parameter file this run reads (-A)"},
        {{"-O" + s.string()},
         "kavo: cannot write -O file '" + s.string() + "': " + st +
             " (-O empties its file and writes nothing to it: leave -O out)\n"},
        {{"--json=" + (dir / "p.svg").string(), "--plot=" + (dir / "sub/../p.svg").string()},
         "--plot file '" + (dir / "sub/../p.svg").string() + "': it is also the --json file"},
    };
    fs::create_directories(dir / "sub");
    const std::string before_s = slurp(s), before_d = slurp(d), before_a = slurp(a);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        std::vector<std::string> args = c.options;
        args.insert(args.begin(), inputs.begin(), inputs.end());
        args.push_back(s.string());
        const auto r = run_kavo(args);
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(slurp(s), before_s);
        EXPECT_EQ(slurp(d), before_d);
        EXPECT_EQ(slurp(a), before_a);
    }
    EXPECT_FALSE(fs::exists(dir / "p.svg"));
    // The file standard output goes to is an output too.
    const fs::path out = dir / "out.txt";
    EXPECT_EQ(shell(command(run_args({"--json=" + out.string()})) + " >" + quote(out.string()) +
                    " 2>" + quote((dir / "err").string())),
              1);
    EXPECT_NE(slurp(dir / "err").find("it is where standard output goes"), std::string::npos);
    // -O on a file nobody reads still just empties it.
    std::ofstream(dir / "o.txt") << "old";
    const auto r = run_kavo({"-O" + (dir / "o.txt").string(), "-A" + a.string(), s.string()});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(slurp(dir / "o.txt"), "");
}

// A write that fails ends the run with status 1 and a message naming the
// stream or file; a regular file keeps its old bytes and no temporary stays.
TEST(OutputFiles, FailedWritesEndTheRun) {
    TempDir dir("kavo_output_full");
    const bool devices = make_device(dir / "full", 7) && make_device(dir / "full.svg", 7);
    const std::string full = (dir / "full").string();
    std::ofstream(dir / "old.json") << "old\n";
    const std::string list = (dir / "list").string();
    std::ofstream(list) << structure << "\n";
    const std::string no_space = "No space left on device\n";
    struct Case {
        const char* name;
        std::string cmd;
        std::string message;
        bool needs_devices = false;
    };
    const std::string a = "-A" + params, batch = command({"--batch", a, list});
    const std::vector<Case> cases = {
        {"report", command(run_args({})) + " >/dev/full", "kavo: cannot write standard output: "},
        {"json to stdout", command(run_args({"--json=-"})) + " >/dev/full",
         "kavo: cannot write standard output: "},
        {"batch report", batch + " >/dev/full", "kavo: cannot write standard output: "},
        {"batch json to stdout", command({"--batch", "--json=-", a, list}) + " >/dev/full",
         "kavo: cannot write standard output: "},
        {"json device", command(run_args({"--json=" + full})) + " >/dev/null",
         "kavo: cannot write --json file '" + full + "': ", true},
        {"plot device", command(run_args({"--plot=" + full + ".svg"})) + " >/dev/null",
         "kavo: cannot write --plot file '" + full + ".svg': ", true},
        {"batch json device", command({"--batch", "--json=" + full, a, list}) + " >/dev/null",
         "kavo: cannot write --json file '" + full + "': ", true},
        // A file system that takes 64 KiB: the report fits, the document not.
        {"json file",
         "trap '' XFSZ; ulimit -f 64; " +
             command(run_args({"--json=" + (dir / "old.json").string()})) + " >/dev/null",
         "kavo: cannot write --json file '" + (dir / "old.json").string() + "': File too large\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needs_devices && !devices) continue;
        const std::string err = (dir / "err").string();
        EXPECT_EQ(shell(c.cmd + " 2>" + quote(err)), 1);
        const std::string text = slurp(err);
        const std::string want = c.message.ends_with("\n") ? c.message : c.message + no_space;
        // The text report's reason is lost when an earlier flush failed.
        const bool reason_lost = std::string(c.name) == "report" &&
                                 text.ends_with("kavo: cannot write standard output\n");
        EXPECT_TRUE(text.ends_with(want) || reason_lost) << text;
        EXPECT_EQ(text.find("cannot write"), text.rfind("cannot write")) << "one message";
    }
    EXPECT_EQ(slurp(dir / "old.json"), "old\n");
    int n = 0;
    for (const auto& e : fs::directory_iterator(dir.path()))
        n += e.path().filename().string().rfind(".kavo-tmp", 0) == 0;
    EXPECT_EQ(n, 0);
}

}  // namespace

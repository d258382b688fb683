// Progress bars appear on standard error only when it is a terminal: runs
// under script(1), which gives the program a pseudo-terminal.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "e2e/run_kavo.h"

namespace {

using kavo_test::quote;
using kavo_test::run_kavo;
using kavo_test::source_path;

// What the terminal saw of `command` (its standard output sent elsewhere).
std::string on_terminal(const std::string& command) {
    const std::string line =
        "script -qec " + quote(command + " >/dev/null") + " /dev/null </dev/null";
    std::FILE* p = popen(line.c_str(), "r");
    if (!p) return "";
    std::string seen;
    char buf[4096];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) seen.append(buf, n);
    pclose(p);
    return seen;
}

TEST(ProgressBars, DrawnOnATerminalOnly) {
    if (std::system("command -v script >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "script(1) is not installed";
    const std::string kavo = quote(KAVO_BINARY);
    const std::string params = quote("-A" + source_path("examples/bicelle.params"));
    const std::string ensemble = kavo + " --ensemble " + params + " " +
                                 quote(source_path("tests/data/structures/2MJB.pdb.gz"));
    const std::string models = on_terminal(ensemble);
    EXPECT_NE(models.find("\rmodels [########################] 20/20"), std::string::npos)
        << models.substr(0, 400);
    // Erased before the rest of standard error.
    EXPECT_NE(models.find("\r\033[K"), std::string::npos);

    const std::string replicas =
        on_terminal(kavo + " --errors=50 " + params + " " +
                    quote("-D" + source_path("examples/2MJB.tensor501.Nflip.kavo-dc")) + " " +
                    quote(source_path("examples/2MJB.model1.kavo-pdb")));
    EXPECT_NE(replicas.find("\rreplicas [########################] 100/100"), std::string::npos);

    // Without a terminal: nothing of the bar.
    const auto plain = run_kavo({"--ensemble", "-A" + source_path("examples/bicelle.params"),
                                 source_path("tests/data/structures/2MJB.pdb.gz")});
    EXPECT_EQ(plain.status, 0);
    EXPECT_EQ(plain.err.find('\r'), std::string::npos);
}

}  // namespace

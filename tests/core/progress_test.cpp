// The progress bar: its text, silence without a terminal, and counting from
// several threads.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "core/progress.h"

namespace {

using kavo::Progress;

TEST(Progress, LineShowsCountRateAndTimeLeft) {
    EXPECT_EQ(Progress::line("batch", 0, 40, 0.0), "batch [........................] 0/40");
    // 10 of 40 in 5 s: 2 per second, 30 left take 15 s.
    EXPECT_EQ(Progress::line("batch", 10, 40, 5.0),
              "batch [######..................] 10/40  2.00/s  0:15 left");
    // Done: the total time instead of the time left.
    EXPECT_EQ(Progress::line("models", 20, 20, 125.0),
              "models [########################] 20/20  0.16/s  2:05");
    EXPECT_EQ(Progress::line("x", 5000, 10000, 100.0),
              "x [############............] 5000/10000  50/s  1:40 left");
    EXPECT_EQ(Progress::line("x", 1, 10000, 1.0),
              "x [........................] 1/10000  1.00/s  2:46:39 left");
}

std::string drawn_by(std::FILE* f) {
    std::fflush(f);
    std::rewind(f);
    std::string s;
    for (int c; (c = std::fgetc(f)) != EOF;) s.push_back(static_cast<char>(c));
    return s;
}

TEST(Progress, DrawsOnItsStreamAndErasesTheLineAtTheEnd) {
    std::FILE* f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    {
        Progress p("batch", 3, f);
        for (int i = 0; i < 3; ++i) p.step();
        EXPECT_EQ(p.done(), 3u);
    }
    const std::string s = drawn_by(f);
    std::fclose(f);
    // The first step draws at once, the last always; the end erases the line.
    EXPECT_EQ(s.rfind("\rbatch [", 0), 0u);
    EXPECT_NE(s.find("3/3"), std::string::npos);
    EXPECT_EQ(s.substr(s.size() - 4), "\r\033[K");
}

TEST(Progress, WithoutAStreamCountsFromEveryThreadAndDrawsNothing) {
    Progress p("replicas", 4000, nullptr);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 1000; ++i) p.step();
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(p.done(), 4000u);
}

}  // namespace

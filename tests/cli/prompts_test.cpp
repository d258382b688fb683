/*
 * Feeds typed answers to read_auto through a temporary file and checks the settings it fills in,
 * the questions it prints and the fatal error for a medium other than 1 or 2. The helper ask()
 * captures stdout around the call and hands back settings and printed text together. gtest holds
 * one stdout capture at a time, so ask() closes its own before rethrowing too, which lets the next
 * fatal case start a new one.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "cli/prompts.h"
#include "core/error.h"
#include "core/file.h"
#include "core/setting_keys.h"
#include "support/fatal.h"

namespace kavo {
namespace {

FilePtr file_with(const std::string& text) {
    FilePtr f(std::tmpfile());
    std::fputs(text.c_str(), f.get());
    std::rewind(f.get());
    return f;
}

using kavo_test::nerror_text;

template <class F>
std::string fatal_of(F f) {
    return kavo_test::fatal_text(f);
}

struct Outcome {
    Settings s;
    // Text captured from stdout, where the questions go.
    std::string err;
};

Outcome ask(const std::string& answers) {
    Outcome r;
    FilePtr in = file_with(answers);
    Diagnostics d;
    testing::internal::CaptureStdout();
    try {
        read_auto(nullptr, r.s, in.get(), d);
    } catch (...) {
        std::fflush(stdout);
        r.err = testing::internal::GetCapturedStdout();
        throw;
    }
    std::fflush(stdout);
    r.err = testing::internal::GetCapturedStdout();
    return r;
}

TEST(Prompts, AskExactlyTwoQuestions) {
    const Outcome r = ask("2\n0.08\n");
    EXPECT_EQ(r.err, "bicelle (1) or phage (2): total lipid/phage concentration [g/ml]: ");
    EXPECT_EQ(r.s.liquid_type, 2);
    EXPECT_DOUBLE_EQ(r.s.concentration, 0.08);
    // Everything else as given: the defaults.
    Settings rest = r.s;
    rest.liquid_type = 1;
    rest.concentration = 0.05;
    for (const SettingKey& k : setting_keys()) {
        const double a = k.value(rest), b = k.value(Settings{});
        // NaN is unequal to itself, so a NaN default needs the second test to count as unchanged.
        EXPECT_TRUE(a == b || (std::isnan(a) && std::isnan(b))) << k.name;
    }
}

TEST(Prompts, AnswersThatAreNotNumbersKeepTheDefaults) {
    for (const char* answers : {"abc\n", ""}) {
        const Outcome r = ask(answers);
        EXPECT_EQ(r.s.liquid_type, 1);
        EXPECT_DOUBLE_EQ(r.s.concentration, 0.05);
    }
}

TEST(Prompts, OtherMediumIsFatal) {
    // The last answer does not fit in 64 bits and must still be refused, not wrapped to 1 or 2.
    for (const char* answers : {"3\n", "0\n", "99999999999999999999\n"}) {
        EXPECT_EQ(fatal_of([&] { ask(answers); }),
                  nerror_text("Either 1 (bicelle) or 2 (phage) must be selected..."))
            << answers;
    }
}

}  // namespace
}  // namespace kavo

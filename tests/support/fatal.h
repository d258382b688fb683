// "Expect this fatal text": runs a piece of the program that must end the
// run and gives the exact text of the error, checking its stream. A piece
// that returns instead is a test failure.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "core/error.h"

namespace kavo_test {

template <class F>
std::string fatal_text(F&& f, kavo::Stream stream = kavo::Stream::err) {
    try {
        f();
    } catch (const kavo::Fatal& e) {
        EXPECT_EQ(e.stream() == kavo::Stream::err, stream == kavo::Stream::err) << e.text();
        return e.text();
    }
    ADD_FAILURE() << "no fatal error";
    return "(no fatal error)";
}

// The texts of the program's two fatal exits (nerror, nrerror).
inline std::string nerror_text(const std::string& text) {
    return "run-time error...\n" + text + "\n...now exiting to system...\n";
}
inline std::string nrerror_text(const std::string& text) {
    return "Numerical Recipes run-time error...\n" + text + "\n...now exiting to system...\n";
}

}  // namespace kavo_test

// The one error type of the program and its fatal exits. A fatal condition
// anywhere throws it; only main catches it, flushes standard output, writes
// the text to its stream and returns exit status 1. The texts of the exits
// stand in core/fatal_texts.h.
#pragma once

#include <cstdarg>
#include <exception>
#include <string>

namespace kavo {

enum class Stream { out, err };

class Fatal : public std::exception {
public:
    Fatal(std::string text, Stream stream = Stream::err)
        : text_(std::move(text)), stream_(stream) {}
    const char* what() const noexcept override { return text_.c_str(); }
    const std::string& text() const noexcept { return text_; }
    Stream stream() const noexcept { return stream_; }

private:
    std::string text_;
    Stream stream_;
};

// printf-style formatting into a std::string (for message texts).
std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string vformat(const char* fmt, va_list ap) __attribute__((format(printf, 1, 0)));

// Direct exit with an exact text (option parser, coupling reader, trace test).
[[noreturn]] void fatal_exit(std::string text, Stream stream = Stream::err);

// "run-time error...\n" TEXT "\n" "...now exiting to system...\n" on stderr.
[[noreturn]] void nerror(const std::string& error_text);

// "run-time errror...\n" "'NAME' - There is no such file!\n" "...now exiting to system...\n".
[[noreturn]] void nerror_datei(const std::string& error_txt);

// Numerical failures and allocation failures:
// "Numerical Recipes run-time error...\n" TEXT "\n" "...now exiting to system...\n" on stderr.
[[noreturn]] void nrerror(const std::string& error_text);

}  // namespace kavo

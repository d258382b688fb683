// The one number parser of the program: every integer and floating-point
// field of every file, prompt and option is read here. Numbers end where
// their characters end ("5.2100-18.9040" is two numbers), integers beyond
// the int range saturate, floats keep the meaning of strtod in the C locale
// (beyond the double range: +-infinity). Nothing here has undefined
// behaviour, whatever the text.
#pragma once

#include <cstddef>
#include <cstdio>
#include <optional>
#include <string_view>

namespace kavo {

// ok; mismatch: the text there is no number (what a failed match uses up is
// gone); end: nothing but white space was left.
enum class ScanResult { ok, mismatch, end };

// Reads numbers and words from a text the way the C library's scanf
// directives do ("%d", "%lf", "%*s", " "), including what a failed match
// leaves consumed: a sign or a partial number that does not convert is used
// up, the first character that cannot belong to a number is not.
class TextScanner {
public:
    explicit TextScanner(std::string_view text, std::size_t pos = 0) : text_(text), pos_(pos) {}

    using Result = ScanResult;

    // " ": skips white space.
    void skip_space();
    // "%d": optional sign and decimal digits; saturates to the int range.
    Result scan_int(int& value);
    // "%lf": a decimal, hexadecimal, infinity or NaN number.
    Result scan_double(double& value);
    // "%*s": the next run of non-white-space characters, [start, end) of the text.
    Result scan_word(std::size_t& start, std::size_t& end);

    std::size_t pos() const { return pos_; }
    void seek(std::size_t pos) { pos_ = pos < text_.size() ? pos : text_.size(); }
    bool at_end() const { return pos_ >= text_.size(); }

private:
    std::string_view text_;
    std::size_t pos_;
};

// A whole field that is one number and nothing else, white space around it
// allowed; empty when it is not, or (integers) when it lies beyond int.
std::optional<int> parse_int_field(std::string_view field);
std::optional<double> parse_double_field(std::string_view field);

// "%d" and "%lf" on a stream (prompts): white space skipped, the first
// character after the number left unread.
ScanResult scan_int(std::FILE* in, int& value);
ScanResult scan_double(std::FILE* in, double& value);

}  // namespace kavo

#include "core/numbers.h"

#include <cctype>
#include <charconv>
#include <climits>
#include <cstdlib>
#include <string>

#include "core/text_fields.h"

namespace kavo {

namespace {

// The classes of the C locale, in which the program reads its input.
bool is_space(int c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool is_digit(int c) { return c >= '0' && c <= '9'; }
bool is_xdigit(int c) { return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
int lower(int c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; }

// Characters one at a time with one character of push-back, as scanf reads.
struct StringSource {
    std::string_view text;
    std::size_t& pos;
    int get() { return pos < text.size() ? static_cast<unsigned char>(text[pos++]) : EOF; }
    void unget(int c) {
        if (c != EOF) --pos;
    }
};

struct StreamSource {
    std::FILE* in;
    int get() { return std::fgetc(in); }
    void unget(int c) {
        if (c != EOF) std::ungetc(c, in);
    }
};

template <class Source>
int skip_space(Source& s) {
    int c = s.get();
    while (is_space(c)) c = s.get();
    return c;
}

using Got = ScanResult;

// A plain decimal ([+-]digits[.digits], a digit at least) of at most 15
// digits: its value is M / 10^k with M and 10^k exact doubles, and the one
// correctly rounded division gives what strtod gives. False for anything
// else (exponents, hexadecimal, words, longer digit strings).
bool plain_decimal(std::string_view t, double& value) {
    static constexpr double powers[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                        1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    std::size_t i = 0;
    const bool negative = !t.empty() && t[0] == '-';
    if (!t.empty() && (t[0] == '-' || t[0] == '+')) i = 1;
    long long m = 0;
    int digits = 0, after_point = -1;
    for (; i < t.size(); ++i) {
        const char c = t[i];
        if (is_digit(c)) {
            if (++digits > 15) return false;
            m = m * 10 + (c - '0');
            if (after_point >= 0) ++after_point;
        } else if (c == '.' && after_point < 0) {
            after_point = 0;
        } else {
            return false;
        }
    }
    if (digits == 0) return false;
    const double v = static_cast<double>(m) / powers[after_point > 0 ? after_point : 0];
    value = negative ? -v : v;
    return true;
}

// "%d": white space, an optional sign, digits; the character after them is
// put back, a lone sign is used up. Out-of-range values saturate.
template <class Source>
Got read_int(Source& s, int& value) {
    int c = skip_space(s);
    if (c == EOF) return Got::end;
    bool negative = false;
    if (c == '-' || c == '+') {
        negative = c == '-';
        c = s.get();
    }
    if (!is_digit(c)) {
        s.unget(c);
        return Got::mismatch;
    }
    long long v = 0;
    for (; is_digit(c); c = s.get())
        if (v <= static_cast<long long>(INT_MAX) + 1) v = v * 10 + (c - '0');
    s.unget(c);
    if (negative) v = -v;
    value = static_cast<int>(v < INT_MIN ? INT_MIN : v > INT_MAX ? INT_MAX : v);
    return Got::ok;
}

// Matches the rest of a word case-insensitively ("an" after "n"); a
// mismatching character is used up, as scanf uses it up.
template <class Source>
bool match_rest(Source& s, const char* rest, std::string& buf) {
    for (; *rest; ++rest) {
        const int c = s.get();
        if (lower(c) != *rest) return false;
        buf.push_back(static_cast<char>(c));
    }
    return true;
}

// "nan", "inf" or "infinity" after its first letter `c`, which is in `buf`
// already; false when the word does not go on as one of them.
template <class Source>
bool collect_word(Source& s, int c, std::string& buf) {
    if (lower(c) == 'n') return match_rest(s, "an", buf);
    if (!match_rest(s, "nf", buf)) return false;
    const int d = s.get();
    if (lower(d) != 'i') {
        s.unget(d);
        return true;
    }
    buf.push_back(static_cast<char>(d));
    return match_rest(s, "nity", buf);
}

// From `c` on: "0x" and hexadecimal digits with a "p" exponent, or decimal
// digits, one point and an "e" exponent; the first character that cannot
// belong to them is put back. Returns whether it was hexadecimal.
template <class Source>
bool collect_digits(Source& s, int c, std::string& buf) {
    bool got_digit = false, got_dot = false, got_e = false, hexa = false;
    char exp_char = 'e';
    if (c == '0') {
        buf.push_back('0');
        c = s.get();
        if (lower(c) == 'x') {
            buf.push_back(static_cast<char>(c));
            hexa = true;
            exp_char = 'p';
            c = s.get();
        } else {
            got_digit = true;
        }
    }
    while (true) {
        if (is_digit(c) || (!got_e && hexa && is_xdigit(c))) {
            buf.push_back(static_cast<char>(c));
            got_digit = true;
        } else if (got_e && lower(buf.back()) == exp_char && (c == '-' || c == '+')) {
            buf.push_back(static_cast<char>(c));
        } else if (got_digit && !got_e && lower(c) == exp_char) {
            buf.push_back(exp_char);
            got_e = got_dot = true;
        } else if (!got_dot && c == '.') {
            buf.push_back('.');
            got_dot = true;
        } else {
            s.unget(c);
            break;
        }
        c = s.get();
        if (c == EOF) break;
    }
    return hexa;
}

// "%lf": collects the characters that can form a number (sign; "nan",
// "inf" or "infinity"; or the digits of collect_digits), puts back the first
// one that cannot, and converts the longest number at the start of what was
// collected, as strtod in the C locale does.
template <class Source>
Got read_double(Source& s, double& value) {
    int c = skip_space(s);
    if (c == EOF) return Got::end;
    std::string buf;
    bool got_sign = false;
    if (c == '-' || c == '+') {
        got_sign = true;
        buf.push_back(static_cast<char>(c));
        c = s.get();
        if (c == EOF) return Got::mismatch;
    }
    if (lower(c) == 'n' || lower(c) == 'i') {
        buf.push_back(static_cast<char>(c));
        if (!collect_word(s, c, buf)) return Got::mismatch;
    } else {
        const bool hexa = collect_digits(s, c, buf);
        // A sign alone, or "0x" without digits, is no number.
        if (buf.size() == static_cast<std::size_t>(got_sign) + (hexa ? 2u : 0u))
            return Got::mismatch;
    }
    if (plain_decimal(buf, value)) return Got::ok;
    char* end = nullptr;
    const double v = std::strtod(buf.c_str(), &end);
    if (end == buf.c_str()) return Got::mismatch;
    value = v;
    return Got::ok;
}

}  // namespace

void TextScanner::skip_space() {
    while (pos_ < text_.size() && is_space(static_cast<unsigned char>(text_[pos_]))) ++pos_;
}

TextScanner::Result TextScanner::scan_int(int& value) {
    StringSource s{text_, pos_};
    return read_int(s, value);
}

TextScanner::Result TextScanner::scan_double(double& value) {
    StringSource s{text_, pos_};
    return read_double(s, value);
}

TextScanner::Result TextScanner::scan_word(std::size_t& start, std::size_t& end) {
    skip_space();
    if (pos_ >= text_.size()) return Result::end;
    start = pos_;
    while (pos_ < text_.size() && !is_space(static_cast<unsigned char>(text_[pos_]))) ++pos_;
    end = pos_;
    return Result::ok;
}

std::optional<int> parse_int_field(std::string_view field) {
    const std::string_view f = trimmed(field);
    if (f.empty()) return std::nullopt;
    std::size_t skip = f.front() == '+' && f.size() > 1 && f[1] != '-' ? 1 : 0;
    int v = 0;
    const auto r = std::from_chars(f.data() + skip, f.data() + f.size(), v);
    if (r.ec != std::errc() || r.ptr != f.data() + f.size()) return std::nullopt;
    return v;
}

std::optional<double> parse_double_field(std::string_view field) {
    const std::string_view t = trimmed(field);
    if (double v = 0.0; plain_decimal(t, v)) return v;
    const std::string f(t);
    if (f.empty()) return std::nullopt;
    char* end = nullptr;
    const double v = std::strtod(f.c_str(), &end);
    if (end != f.c_str() + f.size()) return std::nullopt;
    return v;
}

ScanResult scan_int(std::FILE* in, int& value) {
    StreamSource s{in};
    return read_int(s, value);
}

ScanResult scan_double(std::FILE* in, double& value) {
    StreamSource s{in};
    return read_double(s, value);
}

}  // namespace kavo

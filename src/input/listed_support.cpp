/*
 * Ends a run with the place of a bad line, parses number tokens strictly and makes text printable
 * for messages. The parsers write to their output only on success, so a caller's value survives a
 * false return.
 */
#include "input/listed_support.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>

#include "core/error.h"
#include "core/numbers.h"

namespace kavo {

void listed_error(const std::string& file, int line, const std::string& what) {
    fatal_exit("Error: " + file + ", line " + std::to_string(line) + ": " + what + "\n",
               Stream::err);
}

namespace {

// A token is a number with no white space around it.
bool untrimmed(std::string_view t) {
    // front() and back() need a non-empty view, so callers test empty() first. The casts keep
    // isspace defined for bytes that are negative as char.
    return std::isspace(static_cast<unsigned char>(t.front())) ||
           std::isspace(static_cast<unsigned char>(t.back()));
}

}  // namespace

bool parse_int_token(std::string_view token, int& value) {
    // A token is a number only without white space of its own.
    if (token.empty() || token.size() > 20 || untrimmed(token)) return false;
    const auto v = parse_int_field(token);
    if (!v) return false;
    value = *v;
    return true;
}

bool parse_double_token(std::string_view token, double& value) {
    if (token.empty() || token.size() > 64 || untrimmed(token)) return false;
    const auto v = parse_double_field(token);
    // Infinity and NaN count as failures even where the field parser accepts them.
    if (!v || !std::isfinite(*v)) return false;
    value = *v;
    return true;
}

std::string shown_token(std::string_view token) {
    std::string out;
    for (char c : token.substr(0, 40)) {
        const auto u = static_cast<unsigned char>(c);
        // Bytes from 0x80 up are replaced too, whereas printable keeps them and so leaves UTF-8
        // text readable.
        out += (u < 0x20 || u >= 0x7f) ? '?' : c;
    }
    if (token.size() > 40) out += "...";
    return out;
}

std::string printable(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7f) c = '?';
    }
    return out;
}

}  // namespace kavo

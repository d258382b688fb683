#include "input/listed_support.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>

#include "core/error.h"

namespace kavo {

void listed_error(const std::string& file, int line, const std::string& what) {
    fatal_exit("Error: " + file + ", line " + std::to_string(line) + ": " + what + "\n",
               Stream::err);
}

bool parse_int_token(std::string_view token, int& value) {
    if (token.empty() || token.size() > 20) return false;
    const std::string s(token);
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(s.c_str(), &end, 10);
    if (errno != 0 || end != s.c_str() + s.size() || v < INT_MIN || v > INT_MAX) return false;
    value = static_cast<int>(v);
    return true;
}

bool parse_double_token(std::string_view token, double& value) {
    if (token.empty() || token.size() > 64) return false;
    const std::string s(token);
    char* end = nullptr;
    const double v = std::strtod(s.c_str(), &end);
    if (end != s.c_str() + s.size() || !std::isfinite(v)) return false;
    value = v;
    return true;
}

std::string shown_token(std::string_view token) {
    std::string out;
    for (char c : token.substr(0, 40)) {
        const auto u = static_cast<unsigned char>(c);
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

} // namespace kavo

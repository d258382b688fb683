// Fields of a line of text: white space cut off the ends, fixed columns.
#pragma once

#include <cstddef>
#include <string_view>

namespace kavo {

// White space as the C locale has it (blank, \t, \n, \v, \f, \r), whatever
// locale the process runs in.
inline bool is_white_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

inline std::string_view trimmed(std::string_view s) {
    while (!s.empty() && is_white_space(s.front())) s.remove_prefix(1);
    while (!s.empty() && is_white_space(s.back())) s.remove_suffix(1);
    return s;
}

// Columns first..last (1-based, both included), cut where the line ends.
inline std::string_view columns(std::string_view line, std::size_t first, std::size_t last) {
    if (line.size() < first) return {};
    return line.substr(first - 1, last - first + 1);
}

}  // namespace kavo

// Pieces the deposited-format coupling readers share: the error text and
// strict number parsing.
#pragma once

#include <string>
#include <string_view>

namespace kavo {

// "Error: FILE, line N: WHAT\n" on standard error, exit status 1.
[[noreturn]] void listed_error(const std::string& file, int line, const std::string& what);

// Whole-token parses: no trailing characters, in range, finite.
bool parse_int_token(std::string_view token, int& value);
bool parse_double_token(std::string_view token, double& value);

// The token for a message: at most 40 characters, control bytes as '?'.
std::string shown_token(std::string_view token);

// A whole message with control bytes shown as '?'.
std::string printable(std::string_view text);

}  // namespace kavo

// Numeric fatal exit (numerical failures and allocation failures).
#pragma once

#include <string>

namespace kavo {

// "Numerical Recipes run-time error...\n" TEXT "\n" "...now exiting to system...\n" on stderr.
[[noreturn]] void nrerror(const std::string& error_text);

}  // namespace kavo

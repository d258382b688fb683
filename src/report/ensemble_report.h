// The text report's table of an ensemble's members, printed before the
// ensemble's sections.
#pragma once

#include <cstdio>

#include "run/ensemble.h"

namespace kavo {

// "model  atoms ..." lines of the members, with r and Q of each model's
// comparison when there are couplings.
void print_ensemble_table(const EnsembleResult& r, bool with_couplings, std::FILE* out);

}  // namespace kavo

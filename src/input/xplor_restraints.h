// X-PLOR/CNS/Xplor-NIH restraint files: the dipolar-coupling assign
// statements (first selection names the tensor's OO atom) out of a whole
// calculation script.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "input/coupling_formats.h"

namespace kavo {

std::vector<ListedCoupling> read_xplor_restraints(std::string_view content,
                                                  const std::string& file);

// True for "assi", "assig" and "assign" in any letter case.
bool is_xplor_assign(std::string_view word);

}  // namespace kavo

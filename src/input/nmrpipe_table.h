// NMRPipe DC tables: REMARK/DATA/VARS/FORMAT header lines, then rows in the
// VARS order.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "input/coupling_formats.h"

namespace kavo {

std::vector<ListedCoupling> read_nmrpipe_table(std::string_view content, const std::string& file);

// True when `word` is one of the header keywords REMARK, DATA, VARS, FORMAT.
bool is_nmrpipe_keyword(std::string_view word);

}  // namespace kavo

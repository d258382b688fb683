// NMR-STAR 3.x RDC loops (the experimental _RDC loop of an RDC list and the
// _RDC_constraint restraint loop) and NEF _nef_rdc_restraint loops, read
// with gemmi's CIF/STAR parser.
#pragma once

#include <string>
#include <vector>

#include "core/diagnostics.h"
#include "input/coupling_formats.h"

namespace kavo {

std::vector<ListedCoupling> read_nmrstar_rdc(const std::string& content, const std::string& file,
                                             Diagnostics& diagnostics);

}  // namespace kavo

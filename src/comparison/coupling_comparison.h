// Coupling prediction and the comparison report.
#pragma once

#include "core/records.h"

namespace kavo {

double findD(double x, double y, double z, double diVal, const Saupe& saupe);

// Prints the comparison section for the tensor `saupe`.
void comp_meas_pred(const Saupe& saupe, const Couplings& couplings);

} // namespace kavo

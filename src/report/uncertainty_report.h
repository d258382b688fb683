// The text section on the fitted tensor's uncertainty (--errors), printed
// after the SVD section.
#pragma once

#include <string>

#include "comparison/uncertainty.h"

namespace kavo {

std::string uncertainty_section(const FitUncertainty& u);

}  // namespace kavo

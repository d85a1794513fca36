// Numbers as text: "%.8g" with a signed three-digit exponent.
#pragma once

#include <string>

namespace qz {

std::string format_number(float value);

}  // namespace qz

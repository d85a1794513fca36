#include "expr/number_format.h"

#include <cstdio>

namespace qz {

// Placeholder until the evaluator's formatting lands.
std::string format_number(float value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.8g", double(value));
  return text;
}

}  // namespace qz

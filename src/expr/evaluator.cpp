#include "expr/evaluator.h"

#include <cstdlib>

#include "interp/interpreter.h"

namespace qz {

// Numbers and parenthesised numbers only, until the full evaluator arrives.
std::optional<float> eval_number(Interpreter& in) {
  const uint8_t* line = in.line();
  int depth = 0;
  while (line[in.cursor] == '(') {
    ++depth;
    ++in.cursor;
  }
  const char* start = reinterpret_cast<const char*>(line + in.cursor);
  char* end = nullptr;
  float value = std::strtof(start, &end);
  if (end == start) return std::nullopt;
  in.cursor = uint16_t(in.cursor + (end - start));
  for (; depth > 0; --depth) {
    if (line[in.cursor] != ')') return std::nullopt;
    ++in.cursor;
  }
  return value;
}

bool eval_expression(Interpreter&) { return false; }
int16_t eval_int(Interpreter&) { return NO_VALUE; }

}  // namespace qz

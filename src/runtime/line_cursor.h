// Reading the current line: the shared line cursor moves through the LineBuffer as each
// statement reads its text.
#pragma once

#include <cstdint>

#include "runtime/interpreter.h"

namespace qz {

inline void skip_blanks(Interpreter& in) {
  while (in.line()[in.cursor] == ' ') ++in.cursor;
}

inline uint8_t to_lower(uint8_t c) {
  return (c >= 'A' && c <= 'Z') ? uint8_t(c + 32) : c;
}

}  // namespace qz

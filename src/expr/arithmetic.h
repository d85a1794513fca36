// What the infix operators do with numbers, and how a comparison reads a difference: one
// copy, used by the evaluator's recursive descent and by simple expressions run from their
// decoded form, so that the two cannot differ.
#pragma once

#include <cstdint>

#include "expr/variable_store.h"
#include "runtime/decoded_forms.h"

namespace qz {

inline bool is_comparison(Operator op) {
  return op >= Operator::Eq && op <= Operator::Ge;
}

// Whether a comparison holds between two values of one type: two singles compared exactly,
// or a texts' difference against 0.
template <typename T>
[[gnu::always_inline]] inline bool comparison_holds(Operator op, T left, T right) {
  switch (op) {
    // clang-format off
    case Operator::Eq: return left == right;
    case Operator::Ne: return left != right;
    case Operator::Lt: return left < right;
    case Operator::Gt: return left > right;
    case Operator::Le: return left <= right;
    default: return left >= right;  // Ge
      // clang-format on
  }
}

// The value of `left op right` for a numeric operator (every one but Join and None, which
// give 0): the operands are singles and the result a double; a comparison or a logic
// operator gives 1 or 0. A quotient by zero sets `error` (no message) and gives 0; "%" is
// the remainder of the operands truncated to 16 bits, a divisor 0 counting as 1.
[[gnu::always_inline]] inline double numeric_op(Operator op, float left, float right, bool& error) {
  switch (op) {
    // clang-format off
    case Operator::And: return left != 0.0f && right != 0.0f ? 1.0 : 0.0;
    case Operator::Or: return left != 0.0f || right != 0.0f ? 1.0 : 0.0;
    case Operator::Eq: case Operator::Ne: case Operator::Lt:
    case Operator::Gt: case Operator::Le: case Operator::Ge:
      return comparison_holds(op, left, right) ? 1.0 : 0.0;
    case Operator::Add: return double(left) + double(right);
    case Operator::Sub: return double(left) - double(right);
    case Operator::Mul: return double(left) * double(right);
    // clang-format on
    case Operator::Div:
      if (right == 0.0f) {
        error = true;
        return 0.0;
      }
      return double(left) / double(right);
    case Operator::Rem: {
      const int32_t l = trunc16(left);
      int32_t r = trunc16(right);
      if (r == 0) r = 1;
      return l % r;  // in 32 bits, -32768 % -1 is 0
    }
    default:
      return 0.0;
  }
}

}  // namespace qz

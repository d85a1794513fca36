// The expression evaluator.
#pragma once

#include <cstdint>
#include <optional>

namespace qz {

struct Interpreter;

inline constexpr int16_t NO_VALUE = -9999;

// Evaluates the expression at the line cursor; on success exactly one new operand holds
// the value and the cursor stands on the first non-blank character after it. False
// without a message when no expression stands there.
bool eval_expression(Interpreter& in);
// An integer argument: the value truncated toward zero, its low 16 bits as signed;
// NO_VALUE when there is no expression.
int16_t eval_int(Interpreter& in);
// eval_expression followed by pop_number; nothing when the evaluation fails.
std::optional<float> eval_number(Interpreter& in);

}  // namespace qz

// The expression evaluator.
#pragma once

#include <cstdint>
#include <optional>

#include "runtime/decoded_forms.h"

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

// Reads the text of a simple expression at `at`; false when anything else stands there.
bool decode_simple_expression(const uint8_t* line, uint16_t at, SimpleExpression& e);
// Reads the text of a one-letter name or a VarToken at `at` into `o`; the position after it
// (0 when neither stands there).
uint16_t decode_simple_name(const uint8_t* line, uint16_t at, SimpleOperand& o);

}  // namespace qz

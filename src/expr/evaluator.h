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

// The steps the recursive descent takes, for code that replays an expression read before
// (expr/compiled_expression.h): each has exactly the effects it has in the descent.
// An infix operator in the text: its precedence level (1 logic, 2 comparison, 3 sum, 4
// term; 0: no operator) and its length.
struct InfixOperator {
  int level = 0;
  Operator op = Operator::None;
  int length = 1;
};
InfixOperator infix_operator_at(const uint8_t* at);
// A number literal at `start` (a digit or "."): its value and the position after the longest
// number its characters form (digits, a fraction, an exponent marker with its sign and digits).
uint16_t read_number_literal(const uint8_t* line, uint16_t start, double& value);
// Applies an infix operator to the two operands on top of the stack (right on top).
void apply_operator(Interpreter& in, Operator op);
// Applies a prefix operator ("-", "^" or "~") to the operand on top of the stack.
void apply_prefix(Interpreter& in, uint8_t op);

}  // namespace qz

// The expression evaluator.
#pragma once

#include <optional>

namespace qz {

struct Interpreter;

// Evaluates the expression at the line cursor and gives its value as a number; nothing
// when it cannot be evaluated. The cursor is left after the expression.
std::optional<float> eval_number(Interpreter& in);

}  // namespace qz

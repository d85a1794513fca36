// The decoded forms of the commonest expressions and lines: read once from their text, then
// run without reading it again (expr/simple_expression.h and interp/decoded_line.h run
// them). Plain data, kept per program line by the line cache.
#pragma once

#include <array>
#include <cstdint>

namespace qz {

// The infix operators of expressions, by precedence level: logic ("&", "!"), comparison,
// sum ("+", "-", "!!" joins texts), term ("*", "/", "%"). None: no operator. What each does
// is written once, in expr/arithmetic.h.
enum class Operator : uint8_t {
  None,
  And,
  Or,
  Eq,
  Ne,
  Lt,
  Gt,
  Le,
  Ge,
  Add,
  Sub,
  Join,
  Mul,
  Div,
  Rem
};

// The commonest expressions: a numeric variable or a whole number, alone or with one
// arithmetic or comparison operator and a second such operand. Their text is read once;
// the evaluator takes them without its recursive descent, and decoded lines run them
// without reading their text again (expr/simple_expression.h runs them).

struct SimpleOperand {
  enum Kind : uint8_t { Literal, Letter, Token };
  Kind kind = Literal;
  uint8_t index = 0;  // the letter (0 for a) or the VariableTable index of a VarToken
  float value = 0.0f;
};

struct SimpleExpression {
  SimpleOperand left, right;
  Operator op = Operator::None;  // None: the left operand alone
  uint16_t end = 0;              // the cursor after the expression and the blanks after it
};

struct DecodedLine {
  // Lines of up to this many characters are decoded; longer ones always take the general
  // path.
  static constexpr uint16_t MAX_TEXT = 40;
  enum Kind : uint8_t { General, Compute, Jump };
  enum Label : uint8_t { NoLabel, NamedLabel, AnonymousLabel };

  uint16_t length = 0;                       // characters of the line
  std::array<uint8_t, MAX_TEXT + 8> text{};  // the line as decoded (zero padded)
  Kind kind = General;
  Label label = NoLabel;
  bool has_condition = false;
  std::array<uint8_t, 9> label_name{};  // the line's own label, lower case
  SimpleExpression condition;
  // C: the target and the value.
  SimpleOperand target;
  SimpleExpression value;
  // J: the name as the label scan leaves it, where it began and the cursor after it.
  std::array<uint8_t, 9> jump_name{};
  uint16_t name_start = 0;
  uint16_t after_name = 0;
  // The offset the jump went to, while the LabelTable stays as it was then.
  bool jump_known = false;
  uint16_t jump_target = 0;
  uint64_t jump_epoch = 0;  // label_epoch then
  uint16_t jump_base = 0, jump_end = 0;
};

}  // namespace qz

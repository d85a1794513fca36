// The decoded forms of the commonest expressions and lines: read once from their text, then
// run without reading it again (expr/simple_expression.h and interp/decoded_line.h run
// them). Plain data, kept per program line by the line cache.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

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

// What a simple expression run from its decoded form leaves in the data segment, worked out
// once while its names stand for the same variables: the operand records from the first
// position of the stack on (their last contents, as stored: up to three records of ten
// bytes), the number temporaries that hold its literals, the temporary its value goes to (0:
// none, the value is read where its one operand is) and the next free temporary after it.
struct ExpressionImage {
  uint8_t records = 0;  // positions written, from the first
  uint8_t literals = 0;
  uint8_t bytes[30] = {};
  uint16_t literal_at[2] = {};
  float literal_value[2] = {};
  uint16_t result_at = 0;
  uint16_t next_temp = 0;
};

struct Interpreter;
struct CompiledCompute;

// Writes an expression's image and gives its value: the code chosen for the image's shape
// (how many records and literals, which operator), so that a run tests nothing it need not.
using ImageRun = float (*)(Interpreter& in, const ExpressionImage& image, const SimpleExpression& e,
                           const uint16_t* vars);

struct DecodedLine {
  enum Kind : uint8_t { Undecoded, General, Compute, Jump };
  enum Label : uint8_t { NoLabel, NamedLabel, AnonymousLabel };

  // The line as fetched: its length and how many bytes of the LineBuffer a fetch of it
  // writes (its characters, the two zeros after them and the rest of a 16-byte piece).
  uint16_t length = 0;
  uint16_t extent = 0;
  Kind kind = Undecoded;  // Undecoded: not read yet; General: none of the shapes
  Label label = NoLabel;
  bool has_condition = false;
  std::array<uint8_t, 9> label_name{};  // the line's own label, lower case
  SimpleExpression condition;
  // Where the general path leaves the line cursor when the line ends: passed over by a
  // search (after the label), by a wait for P: or M: (after the letter), by its condition
  // (at the colon), and once the statement has run.
  uint16_t after_label = 0;
  uint16_t after_letter = 0;
  uint16_t after_condition = 0;
  uint16_t statement = 0;  // where the statement's text begins, after the colon and blanks
  uint16_t after_statement = 0;
  // C: the target and the value.
  SimpleOperand target;
  SimpleExpression value;
  // The VariableEntry offsets the names stood for when the variables' names were at
  // `names_version` (0: not resolved yet): condition, value, target.
  uint32_t names_version = 0;
  uint16_t condition_vars[2] = {0, 0};
  uint16_t value_vars[2] = {0, 0};
  uint16_t target_var = 0;
  // What the condition and the statement leave in the operand records and temporaries
  // (the statement's records include the target's, first).
  ExpressionImage condition_image, statement_image;
  ImageRun condition_run = nullptr, value_run = nullptr;
  // The operator of an image of a counting loop's shape, which the chain runs in place
  // rather than through its code (None: through its code).
  Operator condition_in_place = Operator::None, value_in_place = Operator::None;
  // The run of decoded lines back to back (Interpreter::decoded_chain) in which the checks
  // that nothing such a run does can change were last made for this line, and the line's
  // offset and the next line's as that run found them.
  uint64_t chain_mark = 0;
  uint16_t chain_offset = 0, chain_next = 0;
  // Whether the line has an anonymous label or lay beyond the high-water mark then: the
  // chain then takes those steps of the line (rarely needed in a loop).
  bool chain_marks = false;
  // The line a run of decoded lines went on to after this one, to the next line or by the
  // jump, kept for the rest of the run `mark` (in it no line's form is made or moved), and
  // whether this line's text must be written into the LineBuffer before that one runs
  // (its fetch would leave part of this line's showing).
  struct ChainEdge {
    uint64_t mark = 0;
    DecodedLine* to = nullptr;
    bool write_before = false;
  };
  ChainEdge next_edge, jump_edge;
  // J: the name as the label scan leaves it, where it began and the cursor after it.
  std::array<uint8_t, 9> jump_name{};
  uint16_t name_start = 0;
  // The offset the jump went to, while the LabelTable stays as it was then.
  bool jump_known = false;
  uint16_t jump_target = 0;
  uint64_t jump_epoch = 0;  // label_epoch then
  uint16_t jump_base = 0, jump_end = 0;

  // A line of none of these shapes (General): whether the general path has run it since it
  // was read, and, after that, its C: statement compiled (expr/compiled_expression.h) from
  // `compiled_at`, or `not_compiled` when it is of no form compiled.
  bool general_run = false;
  bool not_compiled = false;
  uint16_t compiled_at = 0;
  std::shared_ptr<CompiledCompute> compiled;
};

}  // namespace qz

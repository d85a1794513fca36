// Recursive descent over the line cursor, one procedure per precedence level. Each level
// leaves exactly one new operand on the OperandStack when it succeeds; operators are
// applied as soon as their right operand has been read.
#include "expr/evaluator.h"

#include "expr/arithmetic.h"
#include "expr/builtins.h"
#include "expr/number_format.h"
#include "expr/simple_expression.h"
#include "expr/store_detail.h"
#include "expr/variable_store.h"
#include "runtime/interpreter.h"
#include "runtime/line_cursor.h"

namespace qz {

using namespace detail;

namespace {

inline void blanks(Interpreter& in, const uint8_t* line) {
  while (line[in.cursor] == ' ') ++in.cursor;
}

inline bool is_digit(uint8_t c) {
  return c >= '0' && c <= '9';
}

// The value of a system value letter (lower case), or false for a letter that names none.
bool system_value(Interpreter& in, uint8_t letter, int16_t& value) {
  switch (letter) {
    case 'e': {
      // The return offset of the innermost use; 0 while no use is active.
      value = 0;
      const uint16_t depth = in.flow.use_depth;
      if (depth > 0)
        value = int16_t(rd16(in.ds() + ds::USE_STACK + (depth - 1) * USE_FRAME_SIZE + 2));
      return true;
    }
    case 'l':
      value = in.answers.match_length;
      return true;
    case 'm':
      value = in.answers.match_position;
      return true;
    case 'n':
      value = in.answers.match_number;
      return true;
    case 'c':
    case 'r':
    case 'x':
    case 'y':
      value = 0;
      return true;
    default:
      return false;
  }
}

bool eval_logic(Interpreter& in);

// The one-letter name at `at`, its letter's number (0 for a): a letter that no name
// character or "$" follows (such names never become VarTokens, and are never a function's);
// -1 when none stands there.
[[gnu::always_inline]] inline int one_letter_name(const uint8_t* line, uint16_t at) {
  const uint8_t letter = line[at] | 0x20;
  if (letter < 'a' || letter > 'z') return -1;
  const uint8_t next = line[at + 1];
  const uint8_t folded = next | 0x20;
  if ((folded >= 'a' && folded <= 'z') || (next >= '0' && next <= '9') || next == '$') return -1;
  return letter - 'a';
}

// A whole number at `at`, which holds a digit or ".": up to 15 digits that no fraction or
// exponent follows, whose value is exact without the library. The position after it, 0
// when the number is of another form.
[[gnu::always_inline]] inline uint16_t scan_whole_number(const uint8_t* line, uint16_t at,
                                                         double& value) {
  uint16_t i = at;
  uint64_t whole = 0;
  while (is_digit(line[i])) whole = whole * 10 + uint64_t(line[i++] - '0');
  const uint8_t next = line[i];
  if (next == '.' || next == 'e' || next == 'E' || i - at > 15) return 0;
  value = double(whole);
  return i;
}

// The entry of the variable whose one-letter name stands at the cursor, or 0 when the
// cursor is elsewhere, the variable does not exist yet or the table is full (the full
// lookup then decides).
inline uint16_t known_one_letter_name(const Interpreter& in, const uint8_t* line, uint16_t at) {
  const int letter = one_letter_name(line, at);
  if (letter < 0 || in.expr.next_entry >= MAX_VARIABLES) return 0;
  return in.expr.one_letter[letter];
}

// A number literal at a digit or ".": the longest number that the characters form; the
// cursor passes digits, a fraction and an exponent marker with its sign and digits.
void scan_number_literal(Interpreter& in, const uint8_t* line) {
  double value;
  in.cursor = read_number_literal(line, in.cursor, value);
  push_number_inline(in, value);
}

}  // namespace

uint16_t read_number_literal(const uint8_t* line, uint16_t start, double& value) {
  if (const uint16_t end = scan_whole_number(line, start, value)) return end;
  uint16_t i = start;
  while (is_digit(line[i])) ++i;
  if (line[i] == '.') {
    ++i;
    while (is_digit(line[i])) ++i;
  }
  if (line[i] == 'e' || line[i] == 'E') {
    ++i;
    if (line[i] == '+' || line[i] == '-') ++i;
    while (is_digit(line[i])) ++i;
  }
  const std::size_t prefix = number_prefix(line + start, i - start, false);
  value = prefix ? number_value(line + start, prefix) : 0.0;
  return i;
}

namespace {

// A string literal in place in the LineBuffer, from the double quote to the next one or
// to the end of the line ("quote error", the text still counts).
void parse_string_literal(Interpreter& in, const uint8_t* line) {
  const uint16_t start = uint16_t(in.cursor + 1);
  uint16_t i = start;
  while (line[i] != '"' && line[i] != 0) ++i;
  const uint16_t length = uint16_t(i - start);
  if (line[i] == '"') {
    in.cursor = uint16_t(i + 1);
  } else {
    in.cursor = i;
    fault(in, Error::Quote);
  }
  push_text(in, uint16_t(ds::LINE_BUFFER + start), length);
}

[[gnu::always_inline]] inline bool eval_primary(Interpreter& in) {
  const uint8_t* line = in.line();
  blanks(in, line);
  const uint16_t depth = in.expr.depth;
  const uint8_t c = line[in.cursor];

  if (c == '(') {
    ++in.cursor;
    if (!eval_logic(in)) {
      fault(in, Error::Expression);
      return false;
    }
    if (line[in.cursor] != ')') {
      fault(in, Error::Parenthesis);
      in.expr.depth = depth;
      return false;
    }
    ++in.cursor;
    in.expr.group_end = in.cursor;
    return true;
  }

  if (const uint16_t entry = known_one_letter_name(in, line, in.cursor)) {
    // A one-letter name (never a function, never a token) of an existing variable.
    ++in.cursor;
    if (!push_variable(in, entry_offset(in, entry))) return false;
    if (entry_at(in, entry_offset(in, entry)).kind() != VAR_NUMBER && !apply_subscript(in)) {
      in.expr.depth = depth;
      return false;
    }
  } else if (c == VAR_TOKEN) {
    // A variable that has become a token.
    if (!lookup_variable(in, true)) {
      in.expr.depth = depth;
      return false;
    }
  } else if (is_digit(c) || c == '.') {
    scan_number_literal(in, line);
  } else if (call_builtin(in)) {
    // done
  } else {
    const uint8_t now = line[in.cursor];
    int16_t value;
    if (now == '%' && system_value(in, to_lower(line[in.cursor + 1]), value)) {
      const bool len = to_lower(line[in.cursor + 1]) == 'l' &&
                       to_lower(line[in.cursor + 2]) == 'e' && to_lower(line[in.cursor + 3]) == 'n';
      in.cursor = uint16_t(in.cursor + (len ? 4 : 2));
      push_number_inline(in, len ? in.expr.text_length : value);
    } else if (lookup_variable(in, true)) {
      // done
    } else if (in.expr.depth != depth) {
      in.expr.depth = depth;
      return false;
    } else if (line[in.cursor] == '"') {
      parse_string_literal(in, line);
    } else {
      return false;
    }
  }
  if (in.expr.depth != depth + 1) {
    in.expr.depth = depth;
    return false;
  }
  blanks(in, line);
  return true;
}

[[gnu::always_inline]] inline void prefix_operator(Interpreter& in, uint8_t op) {
  const double v = pop_number_inline(in);
  push_number_inline(in, op == '-' ? 0.0 - v : (v == 0.0 ? 1.0 : 0.0));
}

[[gnu::always_inline]] inline bool eval_unary(Interpreter& in) {
  const uint8_t* line = in.line();
  blanks(in, line);
  const uint8_t op = line[in.cursor];
  if (op != '-' && op != '^' && op != '~') return eval_primary(in);
  ++in.cursor;
  if (!eval_primary(in)) return false;
  const uint16_t depth = uint16_t(in.expr.depth - 1);
  prefix_operator(in, op);
  return in.expr.depth == depth + 1;
}

// Text comparison: a text that has ended supplies blanks; the first differing bytes,
// unsigned, decide.
int compare_texts(StringRef left, StringRef right) {
  const uint16_t n = left.length > right.length ? left.length : right.length;
  for (uint16_t i = 0; i < n; ++i) {
    const int a = i < left.length ? left.text[i] : ' ';
    const int b = i < right.length ? right.text[i] : ' ';
    if (a != b) return a - b;
  }
  return 0;
}

// Joins the left and right texts in the StringPool.
void concatenate(Interpreter& in) {
  const StringRef right = pop_string_inline(in);
  const StringRef left = pop_string_inline(in);
  ExprState& st = in.expr;
  const uint32_t length = uint32_t(left.length) + right.length;
  if (st.string_next > st.string_end || length + 10 > uint32_t(st.string_end - st.string_next)) {
    fault(in, Error::SSpace);
    return;
  }
  uint8_t* to = in.ds() + st.string_next;
  // Each part copied forwards, a byte at a time as far as the bytes read and written
  // can overlap.
  forward_copy(to, left.text, left.length);
  forward_copy(to + left.length, right.text, right.length);
  to[length] = 0;
  const uint16_t at = st.string_next;
  st.string_next = uint16_t(st.string_next + length + 1);
  push_text(in, at, uint16_t(length));
}

// An infix operator in the text: its precedence level (1 logic, 2 comparison, 3 sum, 4
// term; 0: no operator) and its length.
struct Infix {
  int level = 0;
  Operator op = Operator::None;
  int length = 1;
};

inline Infix infix_at(const uint8_t* at) {
  switch (at[0]) {
    case '&':
      return {1, Operator::And, 1};
    case '!':
      return at[1] == '!' ? Infix{3, Operator::Join, 2} : Infix{1, Operator::Or, 1};
    case '=':
      return {2, Operator::Eq, 1};
    case '<':
      if (at[1] == '>') return {2, Operator::Ne, 2};
      if (at[1] == '=') return {2, Operator::Le, 2};
      return {2, Operator::Lt, 1};
    case '>':
      return at[1] == '=' ? Infix{2, Operator::Ge, 2} : Infix{2, Operator::Gt, 1};
    case '+':
      return {3, Operator::Add, 1};
    case '-':
      return {3, Operator::Sub, 1};
    case '*':
      return {4, Operator::Mul, 1};
    case '/':
      return {4, Operator::Div, 1};
    case '%':
      return {4, Operator::Rem, 1};
    default:
      return {};
  }
}

// Applies an operator to the two operands on top of the stack (right on top).
void apply_infix(Interpreter& in, Operator op) {
  if (op == Operator::Join) {
    concatenate(in);
    return;
  }
  if (is_comparison(op)) {
    // The left operand decides between numbers and texts.
    const Operand left = peek_operand(in, 1);
    const bool numeric =
        left.kind == OPERAND_NUMBER ||
        (left.kind == OPERAND_VARIABLE && entry_at(in, left.var).kind() != VAR_STRING);
    if (!numeric) {
      const StringRef r = pop_string(in);
      const StringRef l = pop_string(in);
      push_number_inline(in, comparison_holds(op, compare_texts(l, r), 0) ? 1.0 : 0.0);
      return;
    }
  }
  // Numbers: the right operand is popped first, both held as singles.
  const float right = pop_number_inline(in);
  const float left = pop_number_inline(in);
  push_number_inline(in, numeric_op(op, left, right, in.error));
}

// The infix levels from `level` up (eval_logic is level 1, eval_comparison 2, eval_sum 3,
// eval_term 4): an operand, then, while an operator of this level or above follows, the
// operator and its right operand, which binds only operators above the operator's own
// level. So every operator is left-associative within its level.
bool eval_infix(Interpreter& in, int level) {
  if (!eval_unary(in)) return false;
  const uint8_t* line = in.line();
  for (;;) {
    blanks(in, line);
    const Infix infix = infix_at(line + in.cursor);
    if (infix.level < level || infix.level == 0) return true;
    in.cursor = uint16_t(in.cursor + infix.length);
    const uint16_t depth = in.expr.depth;
    if (!eval_infix(in, infix.level + 1)) return false;
    apply_infix(in, infix.op);
    if (in.expr.depth != depth) return false;  // the operator reported and pushed nothing
  }
}

// A simple expression (see evaluator.h) is read with the same effects as the recursive
// descent has on it (the same operand records, number temporaries, cursor and error flag),
// without its calls. 1: read; 0: not a simple expression, nothing done.
bool simple_expression(Interpreter& in) {
  SimpleExpression e;
  uint16_t vars[2];
  if (!decode_simple_expression(in.line(), in.cursor, e) || !resolve_simple_expression(in, e, vars))
    return false;
  // Room for two records and three temporaries, so that no fault can arise.
  ExprState& st = in.expr;
  if (st.depth + 2 > OPERAND_SLOTS || st.next_temp + 3u >= USABLE_NUMBER_END - 1u) return false;
  push_simple_expression(in, e, vars);
  in.cursor = e.end;
  return true;
}

bool eval_logic(Interpreter& in) {
  if (simple_expression(in)) return true;
  const uint16_t depth = in.expr.depth;
  if (eval_infix(in, 1)) return true;
  in.expr.depth = depth;
  return false;
}

}  // namespace

bool eval_expression(Interpreter& in) {
  const uint16_t depth = in.expr.depth;
  if (eval_logic(in)) return true;
  in.expr.depth = depth;
  return false;
}

int16_t eval_int(Interpreter& in) {
  const uint8_t* line = in.line();
  blanks(in, line);
  if (is_digit(line[in.cursor])) {
    uint16_t value = 0;
    while (is_digit(line[in.cursor])) value = uint16_t(value * 10 + (line[in.cursor++] - '0'));
    return int16_t(value);
  }
  if (!eval_expression(in)) return NO_VALUE;
  return trunc16(pop_number_inline(in));
}

std::optional<float> eval_number(Interpreter& in) {
  if (!eval_expression(in)) return std::nullopt;
  return pop_number_inline(in);
}

InfixOperator infix_operator_at(const uint8_t* at) {
  const Infix infix = infix_at(at);
  return {infix.level, infix.op, infix.length};
}

void apply_operator(Interpreter& in, Operator op) {
  apply_infix(in, op);
}

void apply_prefix(Interpreter& in, uint8_t op) {
  prefix_operator(in, op);
}

uint16_t decode_simple_name(const uint8_t* line, uint16_t at, SimpleOperand& o) {
  const uint8_t c = line[at];
  if (c == VAR_TOKEN) {
    const uint8_t index_byte = line[at + 1];
    if (index_byte < 32) return 0;
    o.kind = SimpleOperand::Token;
    o.index = uint8_t(index_byte - 32);
    at = uint16_t(at + 2);
    while (line[at] == FILL_BYTE) ++at;
    return at;
  }
  const int letter = one_letter_name(line, at);
  if (letter < 0) return 0;
  o.kind = SimpleOperand::Letter;
  o.index = uint8_t(letter);
  return uint16_t(at + 1);
}

namespace {

// One operand and the blanks around it; the position after them, 0 when no simple operand
// stands there.
uint16_t decode_simple_operand(const uint8_t* line, uint16_t i, SimpleOperand& o) {
  while (line[i] == ' ') ++i;
  if (is_digit(line[i])) {
    double whole;
    i = scan_whole_number(line, i, whole);
    if (i == 0) return 0;
    o.kind = SimpleOperand::Literal;
    o.value = float(whole);
  } else {
    i = decode_simple_name(line, i, o);
    if (i == 0) return 0;
  }
  while (line[i] == ' ') ++i;
  return i;
}

}  // namespace

bool decode_simple_expression(const uint8_t* line, uint16_t at, SimpleExpression& e) {
  const uint16_t left_end = decode_simple_operand(line, at, e.left);
  if (left_end == 0) return false;
  const Infix infix = infix_at(line + left_end);
  if (infix.level == 0) {
    e.op = Operator::None;
    e.end = left_end;
    return true;
  }
  if (infix.op == Operator::And || infix.op == Operator::Or || infix.op == Operator::Join ||
      infix.op == Operator::Rem)
    return false;
  const uint16_t right_end =
      decode_simple_operand(line, uint16_t(left_end + infix.length), e.right);
  if (right_end == 0 || infix_at(line + right_end).level != 0) return false;
  e.op = infix.op;
  e.end = right_end;
  return true;
}

}  // namespace qz

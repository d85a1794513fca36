// C: assigns values, D: gives variables array or string storage, X: runs the text of an
// expression as a line.
#include "expr/statements.h"

#include <cstring>

#include "expr/evaluator.h"
#include "expr/simple_expression.h"
#include "expr/store_detail.h"
#include "expr/variable_store.h"
#include "machine/dos_memory.h"
#include "runtime/errors.h"
#include "runtime/interpreter.h"
#include "runtime/keyboard.h"
#include "runtime/line_cursor.h"

namespace qz {

using namespace detail;

namespace {

// The VariableEntry of a numeric scalar named at the cursor by a one-letter name that
// exists already or by a VarToken, with no subscript after it; 0 otherwise. Reading such
// a target is only a push of its reference.
uint16_t plain_scalar_target(Interpreter& in) {
  const uint8_t* line = in.line();
  SimpleOperand name;
  const uint16_t at = decode_simple_name(line, in.cursor, name);
  if (at == 0) return 0;
  const uint16_t offset = resolve_simple_operand(in, name);
  if (offset == 0) return 0;
  uint16_t after = at;
  while (line[after] == ' ') ++after;
  if (line[after] == '(' || in.expr.depth >= OPERAND_SLOTS) return 0;
  in.cursor = at;
  push_variable(in, offset);
  return offset;
}

// Reads one assignment target; false (reported) when the statement ends.
bool read_target(Interpreter& in) {
  ExprState& st = in.expr;
  if (plain_scalar_target(in) != 0) {
    skip_blanks(in);
    return true;
  }
  st.blank_extension = true;
  if (!lookup_variable(in, true)) {
    st.blank_extension = false;
    report_error(in, Error::Variable);
    return false;
  }
  skip_blanks(in);
  // A scalar (or %a) followed by "(" is read as an array of its one element.
  if (in.at_cursor() == '(' && top_is_variable(in) && top_variable(in).kind() == VAR_NUMBER) {
    if (!apply_subscript(in)) {
      st.blank_extension = false;
      return false;
    }
  }
  st.blank_extension = false;
  return true;
}

bool name_ends_in_dollar(VariableEntry e) {
  const std::size_t n = strnlen(e.name(), 7);
  return n > 0 && e.name()[n - 1] == '$';
}

// One item name(size) of D:. False when the statement ends.
bool dimension_item(Interpreter& in) {
  if (!lookup_variable(in, false)) {
    report_error(in, Error::Variable);
    return false;
  }
  // %b and %a are no user variables: they keep their fixed storage.
  if (!top_is_variable(in) || top_variable(in).bytes() < variable_entry(in, 2).bytes()) {
    report_error(in, Error::Variable);
    return false;
  }
  VariableEntry e = top_variable(in);
  drop_operand(in);
  const bool had_storage = e.kind() != VAR_NUMBER;
  release_variable_storage(in, e);
  auto fail = [&](Error error) {
    if (had_storage) restore_scalar(in, e);
    report_error(in, error);
    return false;
  };

  skip_blanks(in);
  if (in.at_cursor() != '(') return fail(Error::Parenthesis);
  ++in.cursor;
  if (!eval_expression(in)) return fail(Error::Syntax);
  const uint16_t size = uint16_t(trunc16(pop_number(in)));  // a negative size is above 39200
  if (in.at_cursor() != ')') return fail(Error::Parenthesis);
  ++in.cursor;
  if (size > MAX_DIMENSION) return fail(Error::XSpace);

  RangeAllocator& heap = in.m.dos_memory().heap();
  uint8_t* ds = in.ds();
  if (name_ends_in_dollar(e)) {
    const uint32_t block = heap.allocate(uint32_t(size) + (in.mods.x ? 18 : 2));
    if (block == 0) return fail(Error::XSpace);
    const uint16_t text = uint16_t(in.mods.x ? (block + 15) & ~15u : block);
    ds[text] = 0;
    e.set_data(uint16_t(block));
    e.set_text(text);
    e.set_bound(size);
    e.set_kind(VAR_STRING);
  } else {
    if (uint32_t(size) * 4 > MAX_DIMENSION) return fail(Error::XSpace);
    const uint32_t block = heap.allocate(uint32_t(size) * 4 + 8);
    if (block == 0) return fail(Error::XSpace);
    std::memset(ds + block, 0, (uint32_t(size) + 1) * 4);  // 0.0 in every element
    e.set_data(uint16_t(block));
    e.set_text(0);
    e.set_bound(size);
    e.set_kind(VAR_ARRAY);
  }
  return true;
}

}  // namespace

void compute_statement(Interpreter& in) {
  ExprState& st = in.expr;
  for (;;) {
    skip_blanks(in);
    const uint32_t reports = st.reports;
    if (!read_target(in)) return;
    skip_blanks(in);
    if (in.at_cursor() != '=') {
      report_error(in, Error::Syntax);
      return;
    }
    ++in.cursor;
    if (!eval_expression(in)) {
      report_error(in, Error::Syntax);
      return;
    }
    // An error inside the target or the value leaves the target as it was.
    if (st.reports != reports) return;
    assign_value(in);
    skip_blanks(in);
    if (in.at_cursor() != ';') return;
    ++in.cursor;
    reset_scratch(in);
  }
}

void dimension_statement(Interpreter& in) {
  for (;;) {
    skip_blanks(in);
    if (in.at_cursor() == 0) return;
    if (!dimension_item(in)) return;
    skip_blanks(in);
    if (in.at_cursor() == ',') ++in.cursor;
    skip_blanks(in);
    if (in.at_cursor() == ';') ++in.cursor;
  }
}

void execute_statement(Interpreter& in) {
  // The text it builds runs as a further statement without a new line being fetched: it
  // counts as one for the clock, and a Ctrl-C typed during a loop of X: ends the run here.
  count_statement(in);
  key_ready(in);
  if (!eval_expression(in)) {
    report_error(in, Error::Expression);
    return;
  }
  const StringRef text = pop_string(in);
  const uint16_t length = text.length < 256 ? text.length : 256;
  uint8_t* line = in.line();
  std::memmove(line, text.text, length);
  line[length] = 0;
  in.cursor = 0;
}

}  // namespace qz

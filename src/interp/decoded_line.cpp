#include "interp/decoded_line.h"

#include <cstring>

#include "expr/simple_expression.h"
#include "expr/store_detail.h"
#include "interp/labels.h"
#include "interp/line_steps.h"
#include "runtime/interpreter.h"
#include "runtime/keyboard.h"
#include "runtime/line_cursor.h"

namespace qz {

using namespace detail;

namespace {

uint16_t skip(const uint8_t* line, uint16_t i) {
  while (line[i] == ' ') ++i;
  return i;
}

// The statement after "C:": one target, "=", one value, and no further assignment.
bool decode_compute(const uint8_t* line, uint16_t i, DecodedLine& d) {
  uint16_t after = decode_simple_name(line, i, d.target);
  if (after == 0) return false;
  after = skip(line, after);
  if (line[after] != '=') return false;  // a subscript, or a fault the general path reports
  if (!decode_simple_expression(line, uint16_t(after + 1), d.value)) return false;
  return line[d.value.end] != ';';
}

// The statement after "J:": a label name or LabelToken, or "*" and a name.
bool decode_jump(const uint8_t* line, uint16_t i, DecodedLine& d) {
  if (line[i] == '*') {
    if (line[i + 1] == ' ' || line[i + 1] == 0) return false;
    ++i;
  }
  d.name_start = i;
  d.after_name = read_label_reference(line, i, d.jump_name);
  return d.after_name != 0;
}

// The steps of the general path, on the text alone.
bool decode(const uint8_t* line, DecodedLine& d) {
  uint16_t i = skip(line, 0);
  if (line[i] == '*') {
    ++i;
    if (line[i] <= 32) {
      d.label = DecodedLine::AnonymousLabel;
    } else {
      // A LabelToken here is no label the general path enters.
      i = read_label_reference(line, i, d.label_name);
      if (i == 0 || d.label_name[0] == LABEL_TOKEN) return false;
      d.label = DecodedLine::NamedLabel;
    }
    i = skip(line, i);
  }
  const uint8_t letter = to_lower(line[i]);
  if (letter != 'c' && letter != 'j') return false;
  ++i;
  if (line[i] == '(') {
    // A condition the evaluator reads as "(", a simple expression, ")" and nothing more.
    if (!decode_simple_expression(line, uint16_t(i + 1), d.condition)) return false;
    if (line[d.condition.end] != ')') return false;
    i = skip(line, uint16_t(d.condition.end + 1));
    d.has_condition = true;
  }
  if (line[i] != ':') return false;  // modifiers, or a fault the general path reports
  i = skip(line, uint16_t(i + 1));
  if (letter == 'c') {
    if (!decode_compute(line, i, d)) return false;
    d.kind = DecodedLine::Compute;
  } else {
    if (!decode_jump(line, i, d)) return false;
    d.kind = DecodedLine::Jump;
  }
  return true;
}

}  // namespace

void decode_line(const uint8_t* line, uint16_t length, DecodedLine& d) {
  d = DecodedLine{};
  d.length = length;
  if (length == 0 || length > DecodedLine::MAX_TEXT) return;
  std::memcpy(d.text.data(), line, length);
  if (!decode(line, d)) {
    DecodedLine general{};
    general.length = length;
    general.text = d.text;
    d = general;
  }
}

bool same_text(const DecodedLine& d, const uint8_t* line, uint16_t length) {
  if (d.length != length || length == 0) return false;
  if (length > DecodedLine::MAX_TEXT) return true;  // never decoded: nothing to compare
  // Eight bytes at a time; the text (inside memory, as the caller makes sure) and the copy
  // both have room past the end.
  const uint8_t* a = d.text.data();
  uint16_t i = 0;
  for (; i + 8 <= length; i += 8) {
    uint64_t x, y;
    std::memcpy(&x, a + i, 8);
    std::memcpy(&y, line + i, 8);
    if (x != y) return false;
  }
  if (i == length) return true;
  uint64_t x, y;
  std::memcpy(&x, a + i, 8);
  std::memcpy(&y, line + i, 8);
  const uint64_t mask = ~uint64_t(0) >> (64 - 8 * (length - i));
  return ((x ^ y) & mask) == 0;
}

bool run_decoded_line(Interpreter& in, DecodedLine& d, uint16_t length) {
  // The line is compared where it stands in the program text: the LineBuffer's copy was
  // just written, and reading it back at once would wait for those writes.
  const uint32_t source = linear_address(in.text_segment, in.current_offset);
  if (source + DecodedLine::MAX_TEXT + 8 > MEMORY_SIZE) return false;
  if (!same_text(d, in.m.memory().data() + source, length)) decode_line(in.line(), length, d);
  if (d.kind == DecodedLine::General) return false;
  // A label line passed for the first time enters its label: the general path does that.
  if (d.label == DecodedLine::NamedLabel && in.current_offset >= in.high_water) return false;

  // Whatever may make the general path act otherwise is looked at before anything is done:
  // the names must stand for existing numeric scalars, and the number temporaries must
  // have room for both expressions, as the evaluator wants them.
  ExprState& st = in.expr;
  if (st.next_value + TEMP_GAP + 8u >= USABLE_NUMBER_END - 1u) return false;
  uint16_t condition_vars[2] = {0, 0};
  uint16_t value_vars[2] = {0, 0};
  uint16_t target = 0;
  if (d.has_condition && !resolve_simple_expression(in, d.condition, condition_vars)) return false;
  if (d.kind == DecodedLine::Compute) {
    target = resolve_simple_operand(in, d.target);
    if (target == 0 || !resolve_simple_expression(in, d.value, value_vars)) return false;
  }

  // The effects of the general path, in its order.
  switch (d.label) {
    case DecodedLine::NamedLabel:
      in.label_name = d.label_name;
      break;
    case DecodedLine::AnonymousLabel:
      mark_anonymous_label(in);
      break;
    default:
      in.label_name[0] = 0;
      break;
  }
  note_line_passed(in);
  if (line_skipped(in)) return true;
  if (statement_skipped(in, d.kind == DecodedLine::Compute ? 'c' : 'j')) return true;
  begin_statement_line(in);
  reset_scratch(in);
  if (d.has_condition &&
      !condition_holds(in, float(simple_expression_value(in, d.condition, condition_vars)))) {
    return true;
  }
  if (d.kind == DecodedLine::Compute) {
    set_number_value(in, entry_at(in, target),
                     float(simple_expression_value(in, d.value, value_vars)));
    return true;
  }
  // Lets a Ctrl-C typed during a loop of jumps end the run.
  key_ready(in);
  FlowState& f = in.flow;
  f.name = d.jump_name;
  f.name_start = d.name_start;
  in.cursor = d.after_name;
  if (d.jump_known && d.jump_epoch == label_epoch(in) && d.jump_base == f.label_base &&
      d.jump_end == f.table_end) {
    // The table answers as it did last time (and wrote no token then, or the line would
    // read otherwise now).
    in.next_offset = d.jump_target;
    jump_done(in);
    return true;
  }
  jump_to_scanned_label(in);
  d.jump_known = in.search == SearchKind::None;
  d.jump_target = in.next_offset;
  d.jump_epoch = label_epoch(in);
  d.jump_base = f.label_base;
  d.jump_end = f.table_end;
  return true;
}

}  // namespace qz

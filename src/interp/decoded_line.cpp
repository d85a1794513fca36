#include "interp/decoded_line.h"

#include <algorithm>
#include <csignal>
#include <cstring>

#include "expr/compiled_expression.h"
#include "expr/simple_expression.h"
#include "expr/store_detail.h"
#include "interp/compiled_line.h"
#include "interp/labels.h"
#include "interp/line_steps.h"
#include "machine/bios_keyboard.h"
#include "machine/clock.h"
#include "program/line_fetch.h"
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
  if (line[d.value.end] == ';') return false;
  d.after_statement = d.value.end;
  return true;
}

// The statement after "J:": a label name or LabelToken, or "*" and a name.
bool decode_jump(const uint8_t* line, uint16_t i, DecodedLine& d) {
  if (line[i] == '*') {
    if (line[i + 1] == ' ' || line[i + 1] == 0) return false;
    ++i;
  }
  d.name_start = i;
  d.after_statement = read_label_reference(line, i, d.jump_name);
  return d.after_statement != 0;
}

// The steps of the general path, on the text alone. Once per line: kept out of its caller,
// which the browser's compiler then finds small (as it does resolve_names).
[[gnu::noinline]] bool decode(const uint8_t* line, DecodedLine& d) {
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
  }
  d.after_label = i;
  i = skip(line, i);
  const uint8_t letter = to_lower(line[i]);
  if (letter != 'c' && letter != 'j') return false;
  d.after_letter = ++i;
  if (line[i] == '(') {
    // A condition the evaluator reads as "(", a simple expression, ")" and nothing more,
    // with the colon right after it (a blank there is a fault the general path reports).
    if (!decode_simple_expression(line, uint16_t(i + 1), d.condition)) return false;
    if (line[d.condition.end] != ')') return false;
    i = uint16_t(d.condition.end + 1);
    d.after_condition = i;
    d.has_condition = true;
  }
  if (line[i] != ':') return false;  // modifiers, or a fault the general path reports
  i = skip(line, uint16_t(i + 1));
  d.statement = i;
  if (letter == 'c') {
    if (!decode_compute(line, i, d)) return false;
    d.kind = DecodedLine::Compute;
  } else {
    if (!decode_jump(line, i, d)) return false;
    d.kind = DecodedLine::Jump;
  }
  return true;
}

static_assert(sizeof(ExpressionImage::bytes) == 3 * OPERAND_ENTRY_SIZE);

// The operand record of a variable or a number temporary, as push_operand stores it: the
// variable, no text, the number, no length, the kind and a zero pad byte.
void image_record(ExpressionImage& img, uint8_t kind, uint16_t var, uint16_t number) {
  uint8_t* r = img.bytes + img.records * OPERAND_ENTRY_SIZE;
  const uint8_t record[OPERAND_ENTRY_SIZE] = {
      uint8_t(var), uint8_t(var >> 8), 0, 0, uint8_t(number), uint8_t(number >> 8), 0, 0, kind, 0};
  std::memcpy(r, record, OPERAND_ENTRY_SIZE);
  ++img.records;
}

// The records and temporaries the evaluator's pushes of an operand leave.
void image_operand(const Interpreter& in, ExpressionImage& img, const SimpleOperand& o,
                   uint16_t var) {
  if (var != 0) {
    image_record(img, OPERAND_VARIABLE, var, 0);
    return;
  }
  const uint16_t slot = number_slot(in, img.next_temp++);
  img.literal_at[img.literals] = slot;
  img.literal_value[img.literals++] = o.value;
  image_record(img, OPERAND_NUMBER, 0, slot);
}

// push_simple_expression's effects: the operands' records, then the value's record over
// the first of them.
void image_expression(const Interpreter& in, ExpressionImage& img, const SimpleExpression& e,
                      const uint16_t vars[2]) {
  const uint8_t first = img.records;
  image_operand(in, img, e.left, vars[0]);
  if (e.op == Operator::None) return;
  image_operand(in, img, e.right, vars[1]);
  img.result_at = number_slot(in, img.next_temp++);
  const uint8_t records = img.records;
  img.records = first;
  image_record(img, OPERAND_NUMBER, 0, img.result_at);
  img.records = records;
}

// Writes what an expression leaves in the records and temporaries, and gives its value as
// the evaluator computes it (a quotient by zero sets the error flag): RECORDS records,
// LITERALS literals, an operator or none (HAS_OP), OP when it is known (None: read from the
// expression).
template <int RECORDS, int LITERALS, bool HAS_OP, Operator OP>
[[gnu::always_inline]] inline float image_body(Interpreter& in, const ExpressionImage& img,
                                               const SimpleExpression& e, const uint16_t* vars) {
  uint8_t* ds = in.ds();
  std::memcpy(ds + in.pools.operand_stack, img.bytes, RECORDS * OPERAND_ENTRY_SIZE);
  for (int i = 0; i < LITERALS; ++i) wrf(ds + img.literal_at[i], img.literal_value[i]);
  const float left = vars[0] != 0 ? rdf(ds + VariableEntry(ds + vars[0]).data()) : e.left.value;
  if constexpr (!HAS_OP) {
    return left;
  } else {
    const float right = vars[1] != 0 ? rdf(ds + VariableEntry(ds + vars[1]).data()) : e.right.value;
    const Operator op = OP == Operator::None ? e.op : OP;
    // A sum or difference of two singles rounded once to a single is the one rounded from
    // its double (a double holds it exactly enough): the single operation gives it sooner.
    float value;
    if constexpr (OP == Operator::Add) {
      value = left + right;
    } else if constexpr (OP == Operator::Sub) {
      value = left - right;
    } else {
      value = float(numeric_op(op, left, right, in.error));
    }
    wrf(ds + img.result_at, value);
    return value;
  }
}

template <int RECORDS, int LITERALS, bool HAS_OP, Operator OP>
float run_image_as(Interpreter& in, const ExpressionImage& img, const SimpleExpression& e,
                   const uint16_t* vars) {
  return image_body<RECORDS, LITERALS, HAS_OP, OP>(in, img, e, vars);
}

// Runs an image through the code chosen for it, or, in the browser build, in place where
// `in_place` names one of the operators OPS (an image of RECORDS records and one literal,
// DecodedLine::value_in_place). There a call costs more than the rest of the image's work and
// the chain runs a third faster; natively the call is the cheaper.
#ifdef __EMSCRIPTEN__
constexpr bool IMAGES_IN_PLACE = true;
#else
constexpr bool IMAGES_IN_PLACE = false;
#endif

template <bool IN_PLACE, int RECORDS, Operator... OPS>
[[gnu::always_inline]] inline float run_image(Operator in_place, ImageRun run, Interpreter& in,
                                              const ExpressionImage& img, const SimpleExpression& e,
                                              const uint16_t* vars) {
  if constexpr (IN_PLACE && IMAGES_IN_PLACE) {
    float value;
    if (((in_place == OPS && (value = image_body<RECORDS, 1, true, OPS>(in, img, e, vars), true)) ||
         ...))
      return value;
  }
  return run(in, img, e, vars);
}

template <int RECORDS, int LITERALS>
ImageRun image_run_with_op(Operator op) {
  switch (op) {
    // clang-format off
    case Operator::Add: return &run_image_as<RECORDS, LITERALS, true, Operator::Add>;
    case Operator::Sub: return &run_image_as<RECORDS, LITERALS, true, Operator::Sub>;
    case Operator::Eq: return &run_image_as<RECORDS, LITERALS, true, Operator::Eq>;
    case Operator::Ne: return &run_image_as<RECORDS, LITERALS, true, Operator::Ne>;
    case Operator::Lt: return &run_image_as<RECORDS, LITERALS, true, Operator::Lt>;
    case Operator::Gt: return &run_image_as<RECORDS, LITERALS, true, Operator::Gt>;
    case Operator::Le: return &run_image_as<RECORDS, LITERALS, true, Operator::Le>;
    case Operator::Ge: return &run_image_as<RECORDS, LITERALS, true, Operator::Ge>;
    default: return &run_image_as<RECORDS, LITERALS, true, Operator::None>;
      // clang-format on
  }
}

// The code that runs an image of this shape.
ImageRun image_run(const ExpressionImage& img, Operator op) {
  const int shape = img.records * 3 + img.literals;
  if (op == Operator::None) {
    switch (shape) {
      // clang-format off
      case 1 * 3 + 0: return &run_image_as<1, 0, false, Operator::None>;
      case 1 * 3 + 1: return &run_image_as<1, 1, false, Operator::None>;
      case 2 * 3 + 0: return &run_image_as<2, 0, false, Operator::None>;
      case 2 * 3 + 1: return &run_image_as<2, 1, false, Operator::None>;
      // clang-format on
      default:
        break;
    }
  } else {
    switch (shape) {
      // clang-format off
      case 2 * 3 + 0: return image_run_with_op<2, 0>(op);
      case 2 * 3 + 1: return image_run_with_op<2, 1>(op);
      case 2 * 3 + 2: return image_run_with_op<2, 2>(op);
      case 3 * 3 + 0: return image_run_with_op<3, 0>(op);
      case 3 * 3 + 1: return image_run_with_op<3, 1>(op);
      case 3 * 3 + 2: return image_run_with_op<3, 2>(op);
      // clang-format on
      default:
        break;
    }
  }
  return nullptr;
}

// What the names of the line stand for now, and what the line leaves in the operand records
// and temporaries; false when a name stands for no variable yet (the general path makes it)
// or the temporaries lack room.
[[gnu::noinline]] bool resolve_names(const Interpreter& in, DecodedLine& d) {
  auto resolve = [&](const SimpleOperand& o, uint16_t& var) {
    var = simple_operand_entry(in, o);
    return var != 0 || o.kind == SimpleOperand::Literal;
  };
  auto expression = [&](const SimpleExpression& e, uint16_t vars[2]) {
    vars[1] = 0;
    return resolve(e.left, vars[0]) && (e.op == Operator::None || resolve(e.right, vars[1]));
  };
  d.names_version = 0;
  const ExprState& st = in.expr;
  if (st.next_value + TEMP_GAP + 8u >= USABLE_NUMBER_END - 1u) return false;
  if (d.has_condition && !expression(d.condition, d.condition_vars)) return false;
  if (d.kind == DecodedLine::Compute) {
    if (!resolve(d.target, d.target_var) || d.target_var == 0) return false;
    if (!expression(d.value, d.value_vars)) return false;
  }
  // The images, from the state reset_scratch leaves.
  uint16_t temp = uint16_t(st.next_value + TEMP_GAP);
  d.condition_image = ExpressionImage{};
  d.statement_image = ExpressionImage{};
  if (d.has_condition) {
    d.condition_image.next_temp = temp;
    image_expression(in, d.condition_image, d.condition, d.condition_vars);
    temp = d.condition_image.next_temp;
  }
  d.statement_image.next_temp = temp;
  if (d.kind == DecodedLine::Compute) {
    image_record(d.statement_image, OPERAND_VARIABLE, d.target_var, 0);
    image_expression(in, d.statement_image, d.value, d.value_vars);
  }
  d.condition_run = d.has_condition ? image_run(d.condition_image, d.condition.op) : nullptr;
  d.value_run = d.kind == DecodedLine::Compute ? image_run(d.statement_image, d.value.op) : nullptr;
  if ((d.has_condition && d.condition_run == nullptr) ||
      (d.kind == DecodedLine::Compute && d.value_run == nullptr))
    return false;
  // The shapes of a counting loop's lines: a variable and a number compared (the records of
  // the two operands, over which the value's goes), and added or subtracted (the target's
  // record before them).
  auto in_place = [](const ExpressionImage& img, uint8_t records, Operator op) {
    return img.records == records && img.literals == 1 ? op : Operator::None;
  };
  d.condition_in_place =
      d.has_condition ? in_place(d.condition_image, 2, d.condition.op) : Operator::None;
  d.value_in_place =
      d.kind == DecodedLine::Compute ? in_place(d.statement_image, 3, d.value.op) : Operator::None;
  d.names_version = st.names_version;
  return true;
}

// Whether every name of the line stands for a numeric scalar.
[[gnu::always_inline]] inline bool all_scalars(const Interpreter& in, const DecodedLine& d) {
  auto ok = [&](uint16_t var) { return var == 0 || is_scalar(in, var); };
  if (d.has_condition && !(ok(d.condition_vars[0]) && ok(d.condition_vars[1]))) return false;
  if (d.kind == DecodedLine::Compute)
    return is_scalar(in, d.target_var) && ok(d.value_vars[0]) && ok(d.value_vars[1]);
  return true;
}

// Whether the LabelTable answers the jump as it did last time (and no token has been
// written since, or the line would have been decoded again).
[[gnu::always_inline]] inline bool jump_holds(const Interpreter& in, const DecodedLine& d) {
  return d.jump_known && d.jump_epoch == label_epoch(in) && d.jump_base == in.flow.label_base &&
         d.jump_end == in.flow.table_end;
}

// Whether the line at `offset` can run from its decoded form now, as the general path would
// run it: looked at before anything is done. A label line passed for the first time (at or
// beyond the high-water mark `high_water`) enters its label, a name may need making, the
// number temporaries must have room for both expressions: the general path does those.
[[gnu::always_inline]] inline bool can_run(Interpreter& in, DecodedLine& d, uint16_t offset,
                                           uint16_t high_water) {
  if (d.kind <= DecodedLine::General) return false;
  if (d.label == DecodedLine::NamedLabel && offset >= high_water) return false;
  if (d.names_version != in.expr.names_version && !resolve_names(in, d)) return false;
  return all_scalars(in, d);
}

// Whether the values the line reads and writes lie in the number pool, where scalars keep
// theirs: then no line of a chain writes a variable's entry, the LabelTable or the LineBuffer
// (which a chain writes late), so what a chain checks once per line holds throughout.
bool values_in_number_pool(const Interpreter& in, const DecodedLine& d) {
  uint8_t* ds = in.ds();
  const uint32_t first = in.pools.number_pool;
  const uint32_t last = first + (NUMBER_SLOTS - 1) * 4u;
  auto inside = [&](uint16_t var) {
    if (var == 0) return true;
    const uint32_t data = VariableEntry(ds + var).data();
    return data >= first && data <= last;
  };
  if (d.has_condition && !(inside(d.condition_vars[0]) && inside(d.condition_vars[1])))
    return false;
  if (d.kind == DecodedLine::Compute)
    return inside(d.target_var) && inside(d.value_vars[0]) && inside(d.value_vars[1]);
  return true;
}

// How a line ended: its condition failed, it computed, it is at its jump's Ctrl-C check, it
// jumped, or its compiled statement ran (which leaves its line state itself).
enum class Ended : uint8_t { ConditionFailed, Computed, AtKeyCheck, Jumped, Compiled };

// The state every decoded line writes and no line of a chain reads: the line's label, the
// next temporary and the cursor. A chain leaves it only for the line it ends after, and
// before anything that ends the run or reads it.
void leave_line_state(Interpreter& in, const DecodedLine& d, Ended how) {
  if (d.label == DecodedLine::NamedLabel) {
    in.label_name = d.label_name;
  } else {
    in.label_name[0] = 0;
  }
  ExprState& st = in.expr;
  if (how == Ended::ConditionFailed) {
    st.next_temp = d.condition_image.next_temp;
    in.cursor = d.after_condition;
    return;
  }
  st.next_temp = d.statement_image.next_temp;
  in.cursor = how == Ended::AtKeyCheck ? d.statement : d.after_statement;
}

// The statement of a decoded line once its line steps are taken (label, high-water mark,
// statement line begun, scratch reset): its condition and its computation, with the records
// and temporaries they leave. A jump whose condition holds ends at its key check (AtKeyCheck).
// IN_PLACE: whether the images a chain runs in place are run so here (run_image).
template <bool IN_PLACE>
[[gnu::always_inline]] inline Ended run_statement(Interpreter& in, const DecodedLine& d) {
  ExprState& st = in.expr;
  if (d.has_condition) {
    const float value =
        run_image<IN_PLACE, 2, Operator::Lt, Operator::Le, Operator::Gt, Operator::Ge>(
            d.condition_in_place, d.condition_run, in, d.condition_image, d.condition,
            d.condition_vars);
    st.group_end = d.after_condition;
    if (!condition_holds(in, value)) return Ended::ConditionFailed;
  }
  if (d.kind == DecodedLine::Compute) {
    const float value = run_image<IN_PLACE, 3, Operator::Add, Operator::Sub>(
        d.value_in_place, d.value_run, in, d.statement_image, d.value, d.value_vars);
    set_number_value(in, entry_at(in, d.target_var), value);
    return Ended::Computed;
  }
  return Ended::AtKeyCheck;
}

// Lets a Ctrl-C typed during a loop of jumps end the run (DOS's input status: a poll of the
// front end, then the break check of a waiting key); `before` is called first when either is
// to be made, to leave the state they may read or end the run with.
// `polls`: whether the front end is to be polled; `area`: the BIOS data area.
template <typename Before>
[[gnu::always_inline]] inline void key_check(Machine& m, bool polls, const uint8_t* area,
                                             Before before) {
  if (!polls && BiosKeyboard::ring_empty(area)) [[likely]]
    return;
  before();
  if (polls) m.poll_front_end();
  if (m.keyboard().key_waiting()) m.dos_break_check();
}

// Runs the line just fetched from its decoded form (can_run said yes), as the general path
// runs it, leaving the line's state.
void run_decoded(Interpreter& in, DecodedLine& d) {
  if (d.label == DecodedLine::AnonymousLabel) mark_anonymous_label(in);
  note_line_passed(in);
  // A search reads the line's label.
  if (d.label == DecodedLine::NamedLabel) {
    in.label_name = d.label_name;
  } else {
    in.label_name[0] = 0;
  }
  if (line_skipped(in)) {
    in.cursor = d.after_label;
    return;
  }
  if (statement_skipped(in, d.kind == DecodedLine::Compute ? 'c' : 'j')) {
    in.cursor = d.after_letter;
    return;
  }
  // reset_scratch, and the records and temporaries the condition and the value leave.
  begin_statement_line(in);
  in.expr.string_next = in.pools.string_pool;
  in.expr.depth = 0;
  const Ended how = run_statement<false>(in, d);
  if (how != Ended::AtKeyCheck) {
    leave_line_state(in, d, how);
    return;
  }
  Machine& m = in.m;
  key_check(m, m.front_end() != nullptr && m.front_end_polls(), m.keyboard().data_area(),
            [&] { leave_line_state(in, d, Ended::AtKeyCheck); });
  FlowState& f = in.flow;
  f.name = d.jump_name;
  f.name_start = d.name_start;
  if (jump_holds(in, d)) {
    in.next_offset = d.jump_target;
    jump_done(in);
    leave_line_state(in, d, Ended::Jumped);
    return;
  }
  // The search reads the rest of the line: the line's state as its run so far left it.
  leave_line_state(in, d, Ended::Jumped);
  jump_to_scanned_label(in);
  d.jump_known = in.search == SearchKind::None;
  d.jump_target = in.next_offset;
  d.jump_epoch = label_epoch(in);
  d.jump_base = f.label_base;
  d.jump_end = f.table_end;
}

// The line at `offset` as a chain (its run `mark`) may run it, checked the first time the
// chain comes to it: its offset and the next line's noted in it. Null when the chain ends
// before it: no decoded form of a shape a chain runs, or a check the general path must make
// (can_run), a value outside the number pool, or a jump whose label must be searched for;
// or a line of none of those shapes without a compiled statement (or `compiled` false).
DecodedLine* admit(Interpreter& in, const LineTable& table, DecodedLine* forms, uint16_t offset,
                   uint64_t mark, uint16_t high_water, bool compiled) {
  if (offset >= in.text_length) return nullptr;
  LineEnds& line = table.lines[offset];
  if (line.stamp != table.stamp) return nullptr;
  DecodedLine* d = in.lines.decoded_if_made(line, forms);
  if (d == nullptr || d->chain_mark == mark) return d;
  if (d->kind == DecodedLine::General) {
    if (!compiled || !d->compiled) return nullptr;
  } else {
    if (!can_run(in, *d, offset, high_water) || !values_in_number_pool(in, *d)) return nullptr;
    if (d->kind == DecodedLine::Jump && !jump_holds(in, *d)) return nullptr;
  }
  d->chain_mark = mark;
  d->chain_offset = offset;
  // The high-water mark only grows in a chain: a line behind it now stays behind it.
  d->chain_marks = d->label == DecodedLine::AnonymousLabel || offset > high_water;
  d->chain_next = line.next;
  return d;
}

}  // namespace

void decode_line(Interpreter& in, uint16_t length, DecodedLine& d) {
  d = DecodedLine{};
  d.length = length;
  d.extent = line_extent(in, length);
  d.kind = DecodedLine::General;
  if (length == 0) return;
  if (!decode(in.line(), d)) {
    DecodedLine general{};
    general.length = d.length;
    general.extent = d.extent;
    general.kind = DecodedLine::General;
    d = general;
  }
}

bool run_fetched_line(Interpreter& in) {
  LineEnds* line = in.fetched_line;
  if (line == nullptr) return false;
  DecodedLine& d = in.lines.decoded(*line);
  if (d.kind == DecodedLine::Undecoded) decode_line(in, line->end, d);
  if (d.kind == DecodedLine::General) return run_compiled_line(in, d);
  if (!can_run(in, d, in.current_offset, in.high_water)) return false;
  run_decoded(in, d);
  return true;
}

// A chain runs decoded lines one after another as their fetches and the general path would,
// but keeps in locals what no line of it reads: which line runs, the clock's steps, the
// high-water mark, the statement count, and the LineBuffer's text (written only when a
// shorter line would leave a longer one's tail showing). It writes them, and the last line's
// state (leave_line_state), when it ends and before anything that may read them or end the
// run. It goes from line to line by the edges it noted the first time it took them.
bool run_decoded_lines(Interpreter& in) {
  RunControl& r = in.run;
  if (r.statement_hook != nullptr && !r.statement_hook_only_polls) return false;
  // A search or a wait passes over lines, reading their labels: the general path. No line of
  // a chain starts one.
  if (in.search != SearchKind::None || in.waiting_for_p || in.waiting_for_m) return false;
  const volatile std::sig_atomic_t no_stop = 0;
  const volatile std::sig_atomic_t* const stop = r.stop_flag ? r.stop_flag : &no_stop;
  if (*stop) return false;
  Memory& memory = in.m.memory();
  const LineTable table = in.lines.table(in.text_segment, in.text_length);
  // No form is made in the chain, and a label search takes no other table.
  DecodedLine* const forms = in.lines.decoded_forms();
  // Decoded lines change no variable's name or kind, no label, search or wait and nothing
  // the memory watches, and move the high-water mark only onwards: a line checked once in
  // this chain needs no new check in it.
  const uint64_t mark = ++in.decoded_chain;
  uint16_t high_water = in.high_water;
  // Compiled lines may hand over to the general path, which may wait (an error report): not
  // where a poll may wait (the chain must not), nor under a trace, which shows every line.
  const bool compiled = !r.poll_may_wait && r.trace == nullptr;
  DecodedLine* d = admit(in, table, forms, in.next_offset, mark, high_water, compiled);
  if (d == nullptr) return false;

  // The statements the chain may start: all before the one at which the budget ends the run
  // or the statement hook is due (the general path runs that one); and how many it started.
  uint64_t quiet = UINT64_MAX;
  if (r.statement_budget != 0) quiet = r.statement_budget;
  if (r.statement_hook != nullptr)
    quiet = std::min<uint64_t>(quiet, r.statements_since_hook < r.statement_hook_every
                                          ? r.statement_hook_every - r.statements_since_hook
                                          : 1);
  --quiet;
  uint64_t started = 0, counted = 0;
  Clock& clock = in.m.clock();
  Machine& m = in.m;
  const bool poll_may_wait = r.poll_may_wait;
  // Whether the front end is polled at a jump (only the poll may change it).
  bool polls = m.front_end() != nullptr && m.front_end_polls();
  bool poll_waits = poll_may_wait && polls;  // then the general path makes the jump
  const uint8_t* const bios_area = m.keyboard().data_area();
  const uint64_t version = memory.watched_version();
  const DecodedLine* last = nullptr;  // the line run last, and how it ended
  Ended how = Ended::Computed;
  bool fresh = true;        // whether the statement line and the scratch state are to be reset
  bool pending = false;     // whether the LineBuffer lacks its text
  bool write_last = false;  // whether it must have it before the next line
  const DecodedLine* last_jump = nullptr;  // the jump made last, while not written
  uint16_t next = d->chain_offset;         // the line to run next

  // The state the general path leaves where the chain is (after `last`), but for the next
  // line offset and the line's own state.
  auto write_state = [&] {
    in.current_offset = last->chain_offset;
    in.fetched_line = &table.lines[last->chain_offset];
    clock.step_statements(started - counted);
    if (r.statement_budget != 0) r.statement_budget -= started - counted;
    if (r.statement_hook != nullptr) r.statements_since_hook += uint32_t(started - counted);
    counted = started;
    in.high_water = high_water;
    if (pending) copy_line(memory, in, last->length);
    pending = false;
    if (last_jump != nullptr) {
      in.flow.name = last_jump->jump_name;
      in.flow.name_start = last_jump->name_start;
      jump_done(in);
      last_jump = nullptr;  // written
    }
  };

  // The chain leaves to the general path whatever may wait or read the state it writes late:
  // the budget's end, a stop, the statement hook, a jump that searches for its label and a
  // front end's poll that may wait. What remains can end the run only at a Ctrl-C seen at a
  // jump, after the state has been written: so the loop needs no try block (which the
  // browser build's exceptions would make slow), and nothing in it waits (the browser build
  // leaves it out of Asyncify's instrumentation, cmake/Web.cmake). A stop asked for from
  // outside is seen at the next jump.
  for (;;) {
    if (d->kind == DecodedLine::Jump && (*stop || poll_waits)) break;
    if (started == quiet) break;
    if (write_last) {
      in.current_offset = last->chain_offset;
      copy_line(memory, in, last->length);
    }
    pending = true;
    ++started;
    if (d->chain_marks) [[unlikely]] {
      if (d->label == DecodedLine::AnonymousLabel) in.anonymous_label_line = d->chain_offset;
      if (d->chain_offset > high_water) high_water = uint16_t(d->chain_offset + 1);
    }
    last = d;
    DecodedLine::ChainEdge* edge = &d->next_edge;
    next = d->chain_next;
    if (d->kind == DecodedLine::General) {
      // A compiled line's steps read no state the chain keeps, but for the literals they
      // push, which they read in the LineBuffer: those bytes are put there (the line itself
      // is written as for a decoded line). Where an assignment is not ready the rest of the
      // statement goes to the general path, which may report an error: it runs with the
      // state written as the line's fetch leaves it, and the chain ends (what the general
      // path did may have changed what the chain's lines were checked for).
      CompiledCompute& c = *d->compiled;
      if (c.literals_to != 0) {
        in.current_offset = d->chain_offset;
        copy_line_part(memory, in, d->length, c.literals_from, c.literals_to);
      }
      begin_compiled_statement(in, *d);
      how = Ended::Compiled;
      fresh = true;
      std::size_t not_ready;
      if (!run_ready_assignments(in, c, not_ready)) {
        write_state();
        in.next_offset = d->chain_next;
        compute_rest(in, c, not_ready);
        break;
      }
    } else {
      if (fresh) {
        begin_statement_line(in);
        in.expr.string_next = in.pools.string_pool;
        in.expr.depth = 0;
        fresh = false;
      }
      how = run_statement<true>(in, *d);
    }
    if (how == Ended::AtKeyCheck) {
      bool checked = false;
      key_check(m, polls, bios_area, [&] {
        write_state();
        in.next_offset = d->chain_next;
        leave_line_state(in, *d, Ended::AtKeyCheck);
        checked = true;
      });
      if (checked) {
        polls = m.front_end() != nullptr && m.front_end_polls();
        poll_waits = poll_may_wait && polls;
      }
      how = Ended::Jumped;
      last_jump = d;
      edge = &d->jump_edge;
      next = d->jump_target;
      // What the poll or the key's check did may have written into the program text or
      // asked for a stop: the general path goes on.
      if (checked && (memory.watched_version() != version || *stop)) break;
    }
    if (edge->mark != mark) {
      DecodedLine* to = admit(in, table, forms, next, mark, high_water, compiled);
      if (to == nullptr) break;
      *edge = {mark, to, d->extent > to->extent};
    }
    write_last = edge->write_before;
    d = edge->to;
    next = d->chain_offset;
  }
  if (last == nullptr) return false;
  write_state();
  in.next_offset = next;
  if (how != Ended::Compiled) leave_line_state(in, *last, how);
  return true;
}

}  // namespace qz

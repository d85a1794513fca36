// J: jumps to a label, to the remembered A: or P: line, to the anonymous label line, or to
// a byte offset; a label not passed yet becomes a forward search by the dispatcher.
#include "expr/evaluator.h"
#include "interp/handlers.h"
#include "interp/labels.h"
#include "interp/line_steps.h"
#include "runtime/errors.h"
#include "runtime/interpreter.h"
#include "runtime/keyboard.h"
#include "runtime/line_cursor.h"

namespace qz {
namespace {

// J:#offset: backward directly, forward by an offset search.
void jump_to_offset(Interpreter& in) {
  ++in.cursor;
  const int16_t value = eval_int(in);
  // A missing or faulty expression gives NO_VALUE, which is no place to go to.
  if (value == NO_VALUE) {
    report_error(in, Error::Expression);
    jump_done(in);
    return;
  }
  const uint16_t target = uint16_t(value);
  if (target > in.current_offset) {
    in.search = SearchKind::Offset;
    in.search_offset = target;
  } else {
    in.next_offset = target;
  }
  jump_done(in);
}

}  // namespace

void jump_statement(Interpreter& in) {
  // Lets a Ctrl-C typed during a loop of jumps end the run.
  key_ready(in);
  const uint8_t c = in.at_cursor();
  if (c == '@') {
    const uint8_t what = to_lower(in.line()[in.cursor + 1]);
    in.waiting_for_p = what == 'p';
    in.waiting_for_m = what == 'm';
    if (what == 'a') in.next_offset = in.flow.a_line;
    if (what == '-') in.next_offset = in.flow.p_line;
    jump_done(in);
    return;
  }
  if (c == '#') {
    jump_to_offset(in);
    return;
  }
  if (c == '*') {
    const uint8_t after = in.line()[in.cursor + 1];
    if (after == ' ' || after == 0) {
      // A use of the anonymous label stays a use: a label its subroutine jumps to and does
      // not hold may still name a module to load.
      in.next_offset = in.anonymous_label_line;
      in.outward_search = false;
      return;
    }
    ++in.cursor;
  }
  if (!scan_label_name(in)) {
    report_error(in, Error::Label);
    jump_done(in);
    return;
  }
  jump_to_scanned_label(in);
}

void jump_to_scanned_label(Interpreter& in) {
  const int32_t offset = find_label(in);
  if (offset >= 0) {
    in.next_offset = uint16_t(offset);
    jump_done(in);
    return;
  }
  // Not passed yet: search forward from the furthest line passed; every label before it
  // is in the table already.
  in.search_target = in.flow.name;
  in.search = SearchKind::Label;
  in.search_resume = in.next_offset;
  in.next_offset = in.high_water;
  // What follows the name names the label to start at, should the name turn out to be a
  // module's.
  skip_blanks(in);
  if (in.at_cursor() == ',') {
    ++in.cursor;
    skip_blanks(in);
  }
  auto& text = in.flow.module_label;
  std::size_t n = 0;
  while (n + 1 < text.size() && in.at_cursor() != 0) text[n++] = in.line()[in.cursor++];
  text[n] = 0;
}

}  // namespace qz

// A: reads an answer (a line, or one key with s) into the AnswerBuffer and the variables
// named in the statement, counts the attempts at the same A: line in %a, and asks the
// dispatcher to hand Escape, function keys, "@" answers and "goto" answers on to U: and J:
// as the answer options say.
#include "console/accept.h"

#include <cstring>

#include "console/statements.h"
#include "console/wait.h"
#include "expr/variable_store.h"
#include "machine/bios_clock.h"
#include "machine/bios_keyboard.h"
#include "runtime/errors.h"
#include "runtime/graphic_text.h"
#include "runtime/interpreter.h"
#include "runtime/keyboard.h"
#include "runtime/line_cursor.h"
#include "runtime/screen.h"

namespace qz {
namespace {

constexpr int ANSWER_BYTES = 257;

bool no_time_limit(const Interpreter& in) {
  return in.options.time_limit_ticks == NO_TIME_LIMIT;
}

void note_answer_time(Interpreter& in) {
  in.answers.answer_ticks = in.m.bios_clock().read_ticks() - in.answers.start_ticks;
}

bool is_escape_key(const Interpreter& in, uint16_t k) {
  return (in.options.escape && k == 27) || (in.options.function_keys && k >= 187 && k <= 221);
}

// The escape to the service routine, not counted as an attempt: the dispatcher runs U: on
// its name once A: has returned.
void escape(Interpreter& in) {
  set_attempts(in, in.attempts() - 1);
  in.request.kind = HandlerRequest::UseServiceRoutine;
}

// Backspace: steps back over the last character typed and blanks it; graphic text is
// removed by drawing the character's glyph again with XOR.
void erase_last(Interpreter& in, uint8_t c) {
  if (graphics_font_selected(in)) {
    erase_char_graphic(in, c);
  } else {
    put_text(in, "\b \b");
  }
}

// The case and blank options, applied character by character.
std::size_t apply_answer_options(Interpreter& in, uint8_t* answer) {
  const AnswerOptions& o = in.options;
  std::size_t out = 0;
  for (std::size_t i = 0; answer[i] != 0; ++i) {
    uint8_t c = answer[i];
    if (o.lower_case && c >= 'A' && c <= 'Z') c = uint8_t(c + 32);
    if (o.upper_case && c >= 'a' && c <= 'z') c = uint8_t(c - 32);
    if (o.strip_blanks && c == ' ') continue;
    answer[out++] = c;
  }
  std::memset(answer + out, 0, ANSWER_BYTES - out);
  return out;
}

bool starts_with_goto(const uint8_t* answer) {
  static constexpr char GOTO[] = "goto";
  for (int i = 0; i < 4; ++i) {
    if (to_lower(answer[i]) != uint8_t(GOTO[i])) return false;
  }
  return true;
}

}  // namespace

void set_attempts(Interpreter& in, float value) {
  std::memcpy(in.ds() + in.pools.number_pool, &value, sizeof value);
}

uint16_t wait_key_timed(Interpreter& in) {
  // No limit: a plain key read (a used-up key script ends the run here).
  if (no_time_limit(in)) return get_key(in);
  const uint64_t deadline = in.answers.deadline_us;
  toggle_cursor(in);
  for (;;) {
    if (in.m.keyboard().wait(deadline, true)) {
      toggle_cursor(in);
      return get_key(in);
    }
    if (in.m.clock().now_micros() >= deadline) {
      toggle_cursor(in);
      return 13;
    }
  }
}

void accept_answer(Interpreter& in) {
  AnswerState& st = in.answers;
  st.start_ticks = in.m.bios_clock().read_ticks();
  st.deadline_us = tick_deadline_us(in, st.start_ticks, in.options.time_limit_ticks);
  st.answer_ticks = 0;
  if (!in.mods.j) flush_keys(in);  // keys typed ahead are dropped

  if (in.current_offset == in.flow.a_line) {
    set_attempts(in, in.attempts() + 1);
  } else {
    set_attempts(in, 1);
  }
  in.flow.a_line = in.current_offset;

  uint8_t* answer = in.answer();
  std::memset(answer, 0, ANSWER_BYTES);

  if (in.mods.s) {
    // One key; its echo is all (no carriage return follows).
    uint16_t k = wait_key_timed(in);
    answer[0] = uint8_t(k);
    note_answer_time(in);
    if (k == 3) exit_program(in);
    if (is_escape_key(in, k)) {
      escape(in);
      return;
    }
    put_char(in, k);
  } else {
    const int max = in.options.max_answer_length;
    int left = max, p = 0;
    uint16_t k = 0;
    while (left != 0 && k != 13) {
      k = wait_key_timed(in);
      if (is_escape_key(in, k)) {
        note_answer_time(in);
        answer[p] = uint8_t(k);
        escape(in);
        return;
      }
      if (k == 3) exit_program(in);
      if (k == 8) {
        if (left < max) {
          erase_last(in, answer[p - 1]);
          answer[--p] = 0;
          ++left;
        }
      } else if (k >= 32) {
        answer[p++] = uint8_t(k);
        put_char(in, k);
        --left;
      }
    }
    note_answer_time(in);
    if (!in.mods.h) put_char(in, 13);
  }

  std::size_t length = std::strlen(reinterpret_cast<const char*>(answer));
  const AnswerOptions& o = in.options;
  if (o.lower_case || o.upper_case || o.strip_blanks) length = apply_answer_options(in, answer);
  in.expr.text_length = int16_t(length);

  skip_blanks(in);
  in.error = false;

  // Every variable named receives the whole answer; names are separated by blanks only.
  while (in.at_cursor() != 0) {
    reset_scratch(in);
    if (in.at_cursor() == '#' || in.at_cursor() == '$') ++in.cursor;
    if (!lookup_variable(in, true)) {
      report_error(in, Error::Variable);
      return;
    }
    push_string(in, {answer, uint16_t(length)});
    assign_value(in);
    skip_blanks(in);
  }

  if (o.escape && answer[0] == '@') {
    escape(in);
  } else if (o.goto_answers && starts_with_goto(answer)) {
    // The dispatcher runs J: on the rest of the answer once A: has returned.
    in.request = {HandlerRequest::JumpToAnswer, 4, uint16_t(length - 4)};
  }
}

}  // namespace qz

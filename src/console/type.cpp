// T: types its text with the escapes that insert values and change colours, and lets
// ":" lines continue it; T s: runs screen commands instead.
#include <string>

#include "console/screen_commands.h"
#include "console/statements.h"
#include "expr/evaluator.h"
#include "expr/variable_store.h"
#include "runtime/interpreter.h"
#include "runtime/screen.h"

namespace qz {
namespace {

bool is_digit(uint8_t c) {
  return c >= '0' && c <= '9';
}

// Types the value on top of the operands, then eats one blank after the escape.
void type_value(Interpreter& in) {
  const StringRef s = pop_string(in);
  const std::string text(reinterpret_cast<const char*>(s.text), s.text ? s.length : 0);
  for (char c : text) put_char(in, uint8_t(c));
  if (in.at_cursor() == ' ') ++in.cursor;
}

// An escape at the cursor, on "#" or "$". Types what it stands for, or the escape character
// itself when nothing readable follows.
void type_escape(Interpreter& in) {
  const uint16_t start = in.cursor;
  const uint8_t escape = in.line()[start];
  const uint8_t next = in.line()[start + 1];
  if (next == '#' || next == '$') {
    put_char(in, next);
    in.cursor = uint16_t(start + 2);
    return;
  }
  if (is_digit(next)) {
    ++in.cursor;
    const int16_t colour = read_two_digits(in);
    if (escape == '#') {
      set_foreground(in, colour);
    } else {
      set_background(in, colour);
    }
    return;
  }
  if (next == '\\') {
    in.cursor = uint16_t(start + 2);
    return;
  }
  in.cursor = uint16_t(start + 1);
  if (next == '(') {
    ++in.cursor;
    if (eval_expression(in)) {
      if (in.at_cursor() == ')') ++in.cursor;
      type_value(in);
      return;
    }
  } else if (lookup_variable(in, true)) {
    type_value(in);
    return;
  }
  in.cursor = uint16_t(start + 1);
  put_char(in, escape);
}

}  // namespace

int16_t read_two_digits(Interpreter& in) {
  int16_t value = 0;
  for (int i = 0; i < 2 && is_digit(in.at_cursor()); ++i) {
    value = int16_t(value * 10 + (in.at_cursor() - '0'));
    ++in.cursor;
  }
  return value;
}

void type_text(Interpreter& in) {
  if (in.mods.s) {
    screen_commands(in);
    return;
  }
  if (in.mods.x) put_char(in, 12);
  in.continuation = true;
  for (;;) {
    const uint8_t c = in.at_cursor();
    if (c == 0) break;
    if (c == '#' || c == '$') {
      type_escape(in);
      continue;
    }
    put_char(in, c);
    ++in.cursor;
  }
  if (!in.mods.h) put_char(in, 13);
  in.mods.h = in.mods.x = false;
}

}  // namespace qz

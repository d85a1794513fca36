/*
 * Reports run-time errors and missing labels on the character output, with the failing line or the
 * label. It then shows a stop prompt, where Ctrl-C ends the run and any other key goes on.
 */
#include "runtime/errors.h"

#include <iterator>

#include "runtime/interpreter.h"
#include "runtime/keyboard.h"
#include "runtime/screen.h"

namespace qz {
namespace {

// By Error; one message for each.
constexpr std::string_view MESSAGES[] = {
    "vspace error", "rspace error", "expression error", "parenthesis error", "subscript error",
    "quote error",  "sspace error", "syntax error",     "label error",       "uspace error",
    "mspace error", "file error",   "variable error",   "xspace error",      "op code error",
    "lspace error", "link error",   "program too long", "font error",        "open error",
    "mode error",   "sprite error", "conflict error",
};
// Messages are looked up by the enum's value, so their order must follow Error's.
static_assert(std::size(MESSAGES) == ERROR_COUNT, "one message for each error");

// The two lines of the stop prompt, then the key: Ctrl-C ends the run.
void stop_prompt(Interpreter& in) {
  put_text(in, "Press Ctrl-C to stop program,");
  put_char(in, 13);
  put_text(in, "or press any other key to go on.");
  // A key of 3 is Ctrl-C.
  if (get_key(in) == 3) exit_program(in);
  put_char(in, 13);
}

}  // namespace

std::string_view error_message(Error e) {
  return MESSAGES[static_cast<int>(e)];
}

void put_text(Interpreter& in, std::string_view text) {
  for (char c : text) {
    // A zero byte ends the text, even where the view runs further.
    if (c == 0) break;
    put_char(in, uint8_t(c));
  }
}

void exit_program(Interpreter& in) {
  in.m.dos_exit();
}

void report_error(Interpreter& in, Error e) {
  in.error = true;
  if (in.options.silent_errors) return;
  // reported_line holds the offset of the line last reported, so further errors in that line set
  // the error flag but print nothing.
  if (in.reported_line == in.current_offset) return;
  in.reported_line = in.current_offset;
  put_char(in, 13);
  put_text(in, error_message(e));
  put_char(in, ' ');
  put_text(in, " in following line:  ");
  put_char(in, 13);
  put_text(in, reinterpret_cast<const char*>(in.line()));
  put_char(in, 13);
  stop_prompt(in);
  // Cutting the LineBuffer at the cursor leaves nothing more of the line to run.
  in.line()[in.cursor] = 0;
}

void report_label_not_found(Interpreter& in) {
  in.search = SearchKind::None;
  in.outward_search = false;
  put_char(in, 13);
  put_text(in, "This label is not found: ");
  put_text(in, reinterpret_cast<const char*>(in.search_target.data()));
  put_char(in, 13);
  stop_prompt(in);
  in.end_of_program = false;
  // With end_of_program cleared, the next fetch goes to search_resume and the run goes on from
  // there.
  in.next_offset = in.search_resume;
}

}  // namespace qz

// V:x runs a command line through the command interpreter of the emulated DOS, which types
// its output onto the screen through the BIOS (as any DOS program's output appears): from
// the text cursor on, scrolling the whole screen when it reaches the bottom. Afterwards the
// text cursor is put where the output left the BIOS cursor, moved into the text window if
// it lies outside, so that the program's next output follows the command's.
#include "files/system_command.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "expr/evaluator.h"
#include "expr/variable_store.h"
#include "machine/dos_command_interpreter.h"
#include "runtime/errors.h"
#include "runtime/interpreter.h"
#include "runtime/screen.h"

namespace qz {

void run_system_command(Interpreter& in) {
  if (!eval_expression(in)) {
    report_error(in, Error::Syntax);
    return;
  }
  // The text: its length taken modulo 256, up to a zero byte; it is also left in the free
  // string workspace with a zero byte after it, as the command interpreter was handed it.
  const StringRef text = pop_string(in);
  std::string command;
  for (uint16_t i = 0; i < text.length % 256 && text.text[i] != 0; ++i) {
    command += char(text.text[i]);
  }
  const uint16_t at = string_space_next(in);
  if (uint32_t(at) + command.size() + 1 <= string_space_end(in)) {
    std::memcpy(in.ds() + at, command.c_str(), command.size() + 1);
  }

  Machine& m = in.m;
  ScreenState& s = in.screen;
  const uint8_t page = m.video().page();
  // While a graphics font draws the text its cursor counts pixels, not character cells:
  // the command's output then goes where the BIOS cursor is, and the text cursor stays.
  const bool in_cells = !graphics_font_selected(in);
  if (in_cells) m.video().set_cursor(page, uint8_t(s.cursor_row), uint8_t(s.cursor_col));
  m.command_interpreter().run(command);
  if (!in_cells) return;

  // The BIOS cursor is in emulated memory: it is taken only as far as the window allows.
  const CursorInfo after = m.video().get_cursor(page);
  set_cursor(in, std::clamp<int16_t>(after.col, s.win_left, s.win_right),
             std::clamp<int16_t>(after.row, s.win_top, s.win_bottom));
}

}  // namespace qz

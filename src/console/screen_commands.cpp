/*
 * screen_commands runs a line of one-letter screen commands, separated by ';'. Every letter except
 * a and w takes a number, and r and v also read more values after commas. Each command changes
 * ScreenState or the emulated video hardware. Commands that move the cursor or change the window
 * end with put_char(in, 0), so that the new state goes through put_char. "*n(...)" repeats the
 * commands inside the parentheses n times.
 */
#include "console/screen_commands.h"

#include <algorithm>
#include <string>

#include "expr/evaluator.h"
#include "expr/variable_store.h"
#include "machine/bios_clock.h"
#include "runtime/errors.h"
#include "runtime/graphic_text.h"
#include "runtime/interpreter.h"
#include "runtime/line_cursor.h"
#include "runtime/screen.h"

namespace qz {
namespace {

// Skips blanks, then one comma if there is one.
void skip_separator(Interpreter& in) {
  skip_blanks(in);
  if (in.at_cursor() == ',') ++in.cursor;
}

// A further argument after optional blanks and an optional comma.
int16_t next_argument(Interpreter& in) {
  skip_separator(in);
  return eval_int(in);
}

// Text ends at the line's end, at ')' (the close of a repeat group), or at ';' (the next command).
bool ends_text_at(uint8_t c) {
  return c == 0 || c == ')' || c == ';';
}

// Waits n delay units on the machine's clock; keys typed meanwhile stay in the buffer.
void pause(Interpreter& in, int16_t n) {
  if (n <= 0) return;
  in.m.bios_clock().delay_until(in.m.clock().now_micros() + uint64_t(n) * DELAY_UNIT_MICROS);
}

// g: the cursor to a column and row of the window; with a graphics font the columns and
// rows are those of the font's pitch, counted in pixels from the window's corner.
void place_cursor(Interpreter& in, int16_t n) {
  ScreenState& s = in.screen;
  const bool font = graphics_font_selected(in);
  const GraphicsFont& f = in.font;
  // A negative column counts as 0. With a font of pitch 8, win_left 2 and n 5, the column is
  // min(40 + 16, win_right*8 + 7). Without a font it is min(7, win_right).
  const int col = std::max<int16_t>(n, 0);
  if (font) {
    s.cursor_col = int16_t(std::min(col * f.column_pitch + s.win_left * 8, s.win_right * 8 + 7));
  } else {
    s.cursor_col = int16_t(std::min(s.win_left + col, int(s.win_right)));
  }
  // The row is read only after the column, from the next argument.
  const int row = std::max<int16_t>(next_argument(in), 0);
  if (font) {
    const int cell = cell_height(s);
    s.cursor_row =
        int16_t(std::min(s.win_top * cell + row * f.row_pitch, s.win_bottom * cell + cell - 1));
  } else {
    s.cursor_row = int16_t(std::min(s.win_top + row, int(s.win_bottom)));
  }
  put_char(in, 0);
}

// f: the foreground colour, and a palette or colour register with more values.
void foreground(Interpreter& in, int16_t n) {
  set_foreground(in, n);
  if (in.at_cursor() != ',') return;
  ++in.cursor;
  const int16_t v = eval_int(in);
  // With one more value, the palette register of the current foreground colour (the attribute's
  // low nibble) is set to it. With three values, DAC register n gets v, g and b.
  if (in.at_cursor() != ',') {
    video_palette_register(in, uint8_t(in.screen.attribute & 0x0F), uint8_t(v));
    return;
  }
  ++in.cursor;
  const int16_t g = eval_int(in);
  if (in.at_cursor() != 0) ++in.cursor;  // one character, whatever it is
  const int16_t b = eval_int(in);
  video_dac_register(in, uint16_t(n), uint8_t(v), uint8_t(g), uint8_t(b));
}

// p: the shown page and the page written to.
void pages(Interpreter& in, int16_t n) {
  ScreenState& s = in.screen;
  s.show_page = n;
  in.m.video().set_page(uint8_t(n));
  // Without a second value, the page written to is the page shown.
  if (in.at_cursor() == ',') {
    ++in.cursor;
    s.write_page = eval_int(in);
  } else {
    s.write_page = n;
  }
  put_char(in, 0);
}

void erase(Interpreter& in, int16_t n) {
  ScreenState& s = in.screen;
  // The background goes into the attribute's high nibble and the foreground is kept: n 1 with
  // attribute 0x07 gives 0x17. In mode 19 the attribute is left alone.
  if (s.video_mode != 19) s.attribute = int16_t(((n * 16) & 0xF0) | (s.attribute & 0x0F));
  if (s.video_mode == 4 || s.video_mode == 5) video_background_border(in, uint8_t(n & 0x1F));
  put_char(in, 12);
}

void border(Interpreter& in, int16_t n) {
  const int16_t mode = in.screen.video_mode;
  // Modes 13 to 16 set the overscan register; every other mode sets the background/border with n's
  // low 5 bits.
  if (mode >= 13 && mode <= 16) {
    video_overscan(in, uint8_t(n));
  } else {
    video_background_border(in, uint8_t(n & 0x1F));
  }
}

}  // namespace

void set_cursor_shape(Interpreter& in, int16_t n) {
  ScreenState& s = in.screen;
  s.cursor_kind = n;
  if (graphics_mode(s)) return;  // there the value is the software cursor's character
  const int e = s.cursor_end_line;
  // With end line e 7: n 2 gives 0 to 8, n 3 gives 4 to 7, and any n other than 0, 2 or 3 gives 6
  // to 7.
  int start = e - 1, end = e;
  if (n == 0) {
    start = 9, end = 0;
  } else if (n == 2) {
    start = 0, end = e + 1;
  } else if (n == 3) {
    start = (e + 1) >> 1, end = e;
  }
  in.m.video().set_cursor_shape(uint8_t(start), uint8_t(end));
}

void set_window(Interpreter& in, int16_t n) {
  ScreenState& s = in.screen;
  SavedWindow current{s.win_left, s.win_right, s.win_top, s.win_bottom, s.cursor_col, s.cursor_row};
  // With no value, the current window is swapped with the saved one, so two bare v commands toggle
  // between them. With a graphics font the restored values are taken as they stand: no clamping
  // and no put_char.
  if (n == NO_VALUE) {
    const SavedWindow w = s.saved;
    s.saved = current;
    s.win_left = w.left, s.win_right = w.right, s.win_top = w.top, s.win_bottom = w.bottom;
    s.cursor_col = w.col, s.cursor_row = w.row;
    if (graphics_font_selected(in)) return;
  } else {
    // Four values give left, right, top and bottom, and the cursor goes to the top left corner.
    s.saved = current;
    s.win_left = n;
    s.win_right = next_argument(in);
    s.win_top = next_argument(in);
    s.win_bottom = next_argument(in);
    s.cursor_col = s.win_left;
    s.cursor_row = s.win_top;
  }
  // Right and bottom are clamped not to come before left and top: left 50 with right 10 gives
  // right 50.
  auto clamp = [](int16_t v, int16_t lo, int16_t hi) { return std::min(std::max(v, lo), hi); };
  s.win_left = clamp(s.win_left, 0, s.max_col);
  s.win_right = clamp(s.win_right, s.win_left, s.max_col);
  s.win_top = clamp(s.win_top, 0, s.max_row);
  s.win_bottom = clamp(s.win_bottom, s.win_top, s.max_row);
  s.cursor_col = clamp(s.cursor_col, s.win_left, s.win_right);
  s.cursor_row = clamp(s.cursor_row, s.win_top, s.win_bottom);
  if (graphics_font_selected(in)) cursor_to_pixels(s);
  put_char(in, 0);
}

void set_video_mode(Interpreter& in, int16_t n) {
  ScreenState& s = in.screen;
  s.cursor_kind = 95;
  // The font goes; its pixel cursor becomes cells again, which matters when the mode stays.
  if (graphics_font_selected(in)) {
    cursor_to_cells(s);
    in.font.font_offset = 0;
  }
  const uint8_t letter = to_lower(in.at_cursor());
  if (letter == 'c' || letter == 'm') {
    // The equipment word's display bits: colour (bit 4 clear) or monochrome (set).
    Memory& mem = in.m.memory();
    // The equipment word is in the BIOS data area, at offset 0x400 of segment 0.
    uint8_t equipment = mem.read8(0, 0x400 + bda::EQUIPMENT);
    equipment = letter == 'm' ? uint8_t(equipment | 0x10) : uint8_t(equipment & ~0x10);
    mem.write8(0, 0x400 + bda::EQUIPMENT, equipment);
    ++in.cursor;
  } else if (letter == '?') {
    ++in.cursor;
    // "?" with the mode already set changes no mode; it only resets the window to the whole
    // screen.
    if (n == s.video_mode) {
      s.win_left = s.win_top = 0;
      s.win_right = s.max_col;
      s.win_bottom = s.max_row;
      return;
    }
  }
  change_video_mode(in, n);
}

void walk_cursor(Interpreter& in) {
  // d, l, r and u send codes 10, 8, 9 and 11 to put_char. An unknown letter reports a syntax
  // error, but the walk goes on.
  while (!ends_text_at(in.at_cursor())) {
    const uint8_t c = to_lower(in.line()[in.cursor++]);
    switch (c) {
      case ' ':
      case ',':
        break;
      case 'd':
        put_char(in, 10);
        break;
      case 'l':
        put_char(in, 8);
        break;
      case 'r':
        put_char(in, 9);
        break;
      case 'u':
        put_char(in, 11);
        break;
      default:
        report_error(in, Error::Syntax);
        break;
    }
  }
}

void put_text_at(Interpreter& in) {
  ScreenState& s = in.screen;
  // "/" starts the next line under the starting column: "ab/cd" from column 5, row 3 puts cd at
  // column 5, row 4. The cursor then goes back to where it started.
  const int16_t c0 = s.cursor_col, r0 = s.cursor_row;
  int16_t k = 0;
  auto type = [&](uint8_t c) {
    if (c != '/') {
      put_char(in, c);
      return;
    }
    ++k;
    s.cursor_col = c0;
    s.cursor_row = int16_t(r0 + k);
    put_char(in, 0);
  };
  const uint16_t start = in.cursor;
  bool typed = false;
  // "$" followed by a variable types that variable's string. If no variable is found, the cursor
  // returns to "$" and the text, "$" included, is typed as it stands.
  if (in.at_cursor() == '$') {
    ++in.cursor;
    if (lookup_variable(in, true)) {
      const StringRef text = pop_string(in);
      const std::string copy(reinterpret_cast<const char*>(text.text), text.text ? text.length : 0);
      for (char c : copy) type(uint8_t(c));
      typed = true;
    } else {
      in.cursor = start;
    }
  }
  if (!typed) {
    while (!ends_text_at(in.at_cursor())) type(in.line()[in.cursor++]);
  }
  s.cursor_col = c0;
  s.cursor_row = r0;
  put_char(in, 0);
}

void screen_commands(Interpreter& in) {
  int16_t repeat = 0;
  uint16_t group = in.cursor;
  skip_blanks(in);
  while (in.at_cursor() != 0) {
    in.m.stop_point();  // a repeat group can make the line long: a stop ends it here
    const uint8_t letter = to_lower(in.line()[in.cursor++]);
    int16_t n = 0;
    // a and w take text rather than a number.
    if (letter != 'a' && letter != 'w') {
      skip_blanks(in);
      // v with nothing after it, or with ';', gets NO_VALUE, which asks set_window to swap
      // windows.
      if (letter == 'v' && (in.at_cursor() == ';' || in.at_cursor() == 0)) {
        n = NO_VALUE;
        if (in.at_cursor() == ';') ++in.cursor;
      } else {
        n = eval_int(in);
        if (n == NO_VALUE) {
          report_error(in, Error::Syntax);
          return;
        }
      }
    }
    ScreenState& s = in.screen;
    switch (letter) {
      case 'a':
        put_text_at(in);
        break;
      case 'b':
        set_background(in, n);
        if (s.video_mode == 4 || s.video_mode == 5) video_background_border(in, uint8_t(n & 0x1F));
        break;
      case 'c':
        set_cursor_shape(in, n);
        break;
      case 'd':
        pause(in, n);
        break;
      case 'e':
        erase(in, n);
        break;
      case 'f':
        foreground(in, n);
        break;
      case 'g':
        place_cursor(in, n);
        break;
      case 'l':
        // A line step below 1 is taken as 1.
        s.line_step = std::max<int16_t>(n, 1);
        break;
      case 'm':
        set_video_mode(in, n);
        break;
      case 'o':
        s.xor_text = n != 0 ? 0x80 : 0;
        break;
      case 'p':
        pages(in, n);
        break;
      case 'r': {
        // The width and height are read even when a graphics font stops the box being drawn, so
        // the cursor still moves past them.
        const int16_t width = next_argument(in);
        const int16_t height = next_argument(in);
        if (!graphics_font_selected(in)) draw_box(in, n, width, height);
        break;
      }
      case 'v':
        set_window(in, n);
        break;
      case 'w':
        walk_cursor(in);
        break;
      case 'x':
        border(in, n);
        break;
      // "*n(" records where the group starts; with no "*" before it, repeat stays 0 and a ")"
      // never jumps back.
      case '*':
        repeat = n;
        if (in.at_cursor() == '(') ++in.cursor;
        group = in.cursor;
        break;
      default:
        report_error(in, Error::Syntax);
        return;
    }
    skip_blanks(in);
    // For "*3(e1)" the count goes 3 to 2 (jump back), 2 to 1 (jump back), then 1 to 0 (go on), so
    // the group runs three times.
    if (in.at_cursor() == ')') {
      ++in.cursor;
      if (--repeat > 0) in.cursor = group;
    }
    skip_blanks(in);
    if (in.at_cursor() == ';') ++in.cursor;
    skip_blanks(in);
  }
}

}  // namespace qz

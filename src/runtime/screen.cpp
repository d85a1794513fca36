#include "runtime/screen.h"

#include "machine/dos_files.h"
#include "machine/video_layout.h"
#include "runtime/graphic_text.h"
#include "runtime/interpreter.h"

namespace qz {
namespace {

constexpr uint8_t BOX_SINGLE[6] = {0xB3, 0xC4, 0xDA, 0xBF, 0xD9, 0xC0};
constexpr uint8_t BOX_DOUBLE[6] = {0xBA, 0xCD, 0xC9, 0xBB, 0xBC, 0xC8};
constexpr uint8_t BOX_BLANK[6] = {0x20, 0x20, 0x20, 0x20, 0x20, 0x20};
constexpr uint8_t BOX_BLOCK[6] = {0xDB, 0xDB, 0xDB, 0xDB, 0xDB, 0xDB};

uint8_t fill_attribute(const ScreenState& s) {
  return graphics_mode(s) ? 0 : uint8_t(s.attribute);
}

void scroll_window(Interpreter& in, bool up, uint8_t lines) {
  const ScreenState& s = in.screen;
  in.m.video().scroll(up, lines, fill_attribute(s), uint8_t(s.win_top), uint8_t(s.win_left),
                      uint8_t(s.win_bottom), uint8_t(s.win_right));
}

void place_hardware_cursor(Interpreter& in) {
  const ScreenState& s = in.screen;
  in.m.video().set_cursor(uint8_t(s.write_page), uint8_t(s.cursor_row), uint8_t(s.cursor_col));
}

// Codes shown as a glyph at the cursor; the others only move it.
bool shows_glyph(uint8_t c) {
  return (c >= 1 && c <= 7) || c >= 15;
}

uint8_t character_attribute(const ScreenState& s) {
  if (graphics_mode(s) && s.video_mode != 19) return uint8_t((s.attribute & 0x0F) | s.xor_text);
  return uint8_t(s.attribute);
}

// A step right: at the window's right edge, a carriage return.
void move_right(ScreenState& s) {
  if (s.cursor_col < s.win_right) {
    ++s.cursor_col;
  } else {
    s.cursor_col = s.win_left;
    s.cursor_row = int16_t(s.cursor_row + s.line_step);
  }
}

// Scrolls (unless the no-scroll flag is set or another page is written) until the cursor's
// row is inside the window.
void keep_row_in_window(Interpreter& in) {
  ScreenState& s = in.screen;
  while (s.cursor_row > s.win_bottom) {
    if (!in.mods.h && s.write_page == s.show_page) {
      scroll_window(in, true, s.win_top == s.win_bottom ? 0 : 1);
    }
    --s.cursor_row;
  }
  while (s.cursor_row < s.win_top) {
    if (s.write_page == s.show_page) scroll_window(in, false, 1);
    ++s.cursor_row;
  }
}

// How many of the characters at the start of `text` go onto the screen at once: glyphs only,
// in a text mode with the cursor inside the window and on the screen, up to the window's
// right edge. They land in the cells from the cursor on, and the cursor stays on its row
// until the last of them. 0 when the first character must go through put_char (a control
// code, printer echo, a graphics font, a graphics mode, a page or a window beyond the
// screen).
std::size_t bulk_run(Interpreter& in, std::span<const uint8_t> text) {
  const ScreenState& s = in.screen;
  if (!shows_glyph(text[0]) || in.options.printer_echo || graphics_font_selected(in) ||
      !in.m.video().is_text()) {
    return 0;
  }
  const int rows = in.m.video().rows(), cols = in.m.video().columns();
  if (s.write_page < 0 || s.write_page >= in.m.video().pages() || s.cursor_row < s.win_top ||
      s.cursor_row > s.win_bottom || s.cursor_row < 0 || s.cursor_row >= rows || s.cursor_col < 0 ||
      s.cursor_col > s.win_right || s.win_right >= cols) {
    return 0;
  }
  const std::size_t room = std::size_t(s.win_right - s.cursor_col + 1);
  std::size_t n = 0;
  while (n < text.size() && n < room && shows_glyph(text[n])) ++n;
  return n;
}

}  // namespace

void printer_put(Interpreter& in, uint8_t c) {
  if (c == 10 || c == 13 || c >= 32) in.m.dos_files().printer_out(c);
}

void put_char(Interpreter& in, uint16_t value) {
  const uint8_t c = uint8_t(value);
  ScreenState& s = in.screen;
  if (in.options.printer_echo) {
    printer_put(in, c);
    if (c == 13) printer_put(in, 10);
  }
  if (in.run.screen_chars) in.run.screen_chars->screen_char(c);
  if (graphics_font_selected(in)) {
    put_char_graphic(in, c);
    return;
  }

  if (shows_glyph(c)) {
    in.m.video().set_cursor(uint8_t(s.write_page), uint8_t(s.cursor_row), uint8_t(s.cursor_col));
    in.m.video().write_char(uint8_t(s.write_page), c, character_attribute(s), 1);
  }
  switch (c) {
    case 0:
      break;
    case 8:
      if (s.cursor_col > s.win_left) {
        --s.cursor_col;
      } else {
        s.cursor_col = s.win_right;
        --s.cursor_row;
      }
      break;
    case 10:
      ++s.cursor_row;
      break;
    case 11:
      --s.cursor_row;
      break;
    case 12:
      if (s.write_page == s.show_page) {
        scroll_window(in, true, 0);
      } else {
        put_char(in, 14);
        int cells = (s.win_bottom - s.win_top + 1) * (s.win_right - s.win_left + 1);
        for (int i = 0; i < cells; ++i) put_char(in, 32);
      }
      s.cursor_col = s.win_left;
      s.cursor_row = s.win_top;
      break;
    case 14:
      s.cursor_col = s.win_left;
      s.cursor_row = s.win_top;
      break;
    case 13:
      s.cursor_col = s.win_left;
      s.cursor_row = int16_t(s.cursor_row + s.line_step);
      break;
    default:  // 9 and every character written above move right
      move_right(s);
      break;
  }
  keep_row_in_window(in);
  place_hardware_cursor(in);
}

void put_chars(Interpreter& in, std::span<const uint8_t> text) {
  ScreenState& s = in.screen;
  std::size_t i = 0;
  bool placed = true;  // the hardware cursor is where the ScreenState's is
  while (i < text.size()) {
    const std::size_t run = bulk_run(in, text.subspan(i));
    if (run == 0) {
      put_char(in, text[i++]);
      placed = true;
      continue;
    }
    if (in.run.screen_chars) {
      for (std::size_t k = 0; k < run; ++k) in.run.screen_chars->screen_char(text[i + k]);
    }
    in.m.video().write_text(uint8_t(s.write_page), uint8_t(s.cursor_row), uint8_t(s.cursor_col),
                            text.subspan(i, run), character_attribute(s));
    i += run;
    // Each character but the last moved the cursor a cell right; the last one moves it as
    // put_char does.
    s.cursor_col = int16_t(s.cursor_col + run - 1);
    move_right(s);
    keep_row_in_window(in);
    placed = false;
  }
  if (!placed) place_hardware_cursor(in);
}

void set_cursor(Interpreter& in, int16_t col, int16_t row) {
  if (graphics_font_selected(in)) return;  // the cursor is in pixels, placed by the font
  in.screen.cursor_col = col;
  in.screen.cursor_row = row;
  place_hardware_cursor(in);
}

void set_foreground(Interpreter& in, int16_t n) {
  ScreenState& s = in.screen;
  if (s.video_mode == 19) {
    s.attribute = int16_t(n & 0xFF);
  } else {
    s.attribute = int16_t((s.attribute & 0xF0) | (n & 0x0F));
  }
  in.font.font_colours[3] = uint8_t(n);
}

void set_background(Interpreter& in, int16_t n) {
  ScreenState& s = in.screen;
  if (s.video_mode <= 16) s.attribute = int16_t(((n * 16) & 0xF0) | (s.attribute & 0x0F));
}

void draw_box(Interpreter& in, int16_t kind, int16_t width, int16_t height) {
  ScreenState& s = in.screen;
  in.mods.h = true;
  const int16_t x0 = s.cursor_col, y0 = s.cursor_row;
  const int16_t w0 = width, h0 = height;
  if (width < 1) width = 1;
  if (height < 1) height = 1;
  if (x0 + width > s.win_right + 1) width = int16_t(s.win_right - x0 + 1);
  if (y0 + height > s.win_bottom + 1) height = int16_t(s.win_bottom - y0 + 1);
  const uint8_t* box = kind == 0   ? (graphics_mode(s) ? BOX_BLOCK : BOX_BLANK)
                       : kind == 1 ? BOX_SINGLE
                                   : BOX_DOUBLE;
  const uint8_t vertical = box[0], horizontal = box[1];
  auto at = [&](int x, int y, uint8_t c) {
    set_cursor(in, int16_t(x), int16_t(y));
    put_char(in, c);
  };
  if (width == 1 && h0 > w0) {
    for (int y = 0; y < height; ++y) at(x0, y0 + y, vertical);
  } else if (height <= 1) {
    for (int x = 0; x < width; ++x) at(x0 + x, y0, horizontal);
  } else if (width <= 1) {
    // A box cut to one column at the window's edge: drawn as a vertical line.
    for (int y = 0; y < height; ++y) at(x0, y0 + y, vertical);
  } else if (box == BOX_BLOCK) {
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) at(x0 + x, y0 + y, vertical);
    }
  } else {
    const int x1 = x0 + width - 1, y1 = y0 + height - 1;
    at(x0, y0, box[2]);
    for (int x = x0 + 1; x < x1; ++x) at(x, y0, horizontal);
    at(x1, y0, box[3]);
    for (int y = y0 + 1; y < y1; ++y) at(x1, y, vertical);
    at(x1, y1, box[4]);
    for (int x = x1 - 1; x > x0; --x) at(x, y1, horizontal);
    at(x0, y1, box[5]);
    for (int y = y1 - 1; y > y0; --y) at(x0, y, vertical);
  }
  set_cursor(in, x0, y0);
}

void toggle_cursor(Interpreter& in) {
  ScreenState& s = in.screen;
  if (graphics_font_selected(in)) {
    toggle_glyph_cursor(in);
    return;
  }
  if (!graphics_mode(s)) return;  // text modes show the hardware cursor
  if (s.video_mode == 19) {
    // The bottom line of the cursor's cell, its eight dots inverted.
    Memory& mem = in.m.memory();
    const PixelLayout layout = pixel_layout_of(s.video_mode);
    const int cell = layout.cell_height;
    const uint16_t off = uint16_t(layout.line_offset(s.cursor_row * cell + cell - 1) +
                                  layout.byte_of(s.cursor_col * 8));
    for (int i = 0; i < 8; ++i) {
      mem.write8(GRAPHICS_SEG, uint16_t(off + i),
                 mem.read8(GRAPHICS_SEG, uint16_t(off + i)) ^ 0x0F);
    }
  } else if (s.cursor_kind != 0) {
    in.m.video().set_cursor(0, uint8_t(s.cursor_row), uint8_t(s.cursor_col));
    in.m.video().write_char(0, uint8_t(s.cursor_kind), uint8_t((s.attribute & 0x0F) | 0x80), 1,
                            CharKind::Mark);
  }
}

void change_video_mode(Interpreter& in, int16_t n) {
  ScreenState& s = in.screen;
  in.font.font_offset = 0;  // a font's pixel cursor means nothing in another mode
  s.video_mode = n;
  s.max_col = (n == 2 || n == 3 || n == 6 || n >= 14) && n != 19 ? 79 : 39;
  s.max_row = (n == 17 || n == 18) ? 29 : 24;
  if (n == 17 || n == 18) {
    s.screen_width_px = 640, s.screen_height_px = 480;
  } else if (n == 16) {
    s.screen_width_px = 640, s.screen_height_px = 350;
  } else if (n == 19) {
    s.screen_width_px = 320, s.screen_height_px = 200;
  } else if (n == 6 || n >= 14) {
    s.screen_width_px = 640, s.screen_height_px = 200;
  } else {
    s.screen_width_px = 320, s.screen_height_px = 200;
  }
  s.win_left = s.win_top = 0;
  s.win_right = s.max_col;
  s.win_bottom = s.max_row;
  s.show_page = s.write_page = 0;
  in.m.video().set_page(0);
  in.m.video().set_mode(uint8_t(n == 5 ? 4 : n));
  put_char(in, 12);
  if (n == 4 || n == 5) video_select_palette(in, n == 4 ? 0 : 1);
}

bool graphics_font_selected(const Interpreter& in) {
  return in.font.font_offset != 0;
}

void video_background_border(Interpreter& in, uint8_t n) {
  in.m.video().set_background(n);
}

void video_select_palette(Interpreter& in, uint8_t id) {
  in.m.video().select_cga_palette(id);
}

void video_palette_register(Interpreter& in, uint8_t reg, uint8_t value) {
  in.m.video().set_palette_register(reg, value);
}

void video_overscan(Interpreter& in, uint8_t value) {
  in.m.video().set_overscan(value);
}

// The colour register index is 8 bits wide: the service takes the low byte.
void video_dac_register(Interpreter& in, uint16_t reg, uint8_t r, uint8_t g, uint8_t b) {
  in.m.video().set_dac(uint8_t(reg), r, g, b);
}

void init_screen(Interpreter& in) {
  in.screen = ScreenState{};
  in.m.video().set_mode(0);
  in.screen.cursor_end_line = int16_t(in.m.video().get_cursor(0).end_line & 0x0F);
}

}  // namespace qz

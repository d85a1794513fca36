/*
 * Draws text in graphics modes from a font held in memory, with the text cursor in pixels. A
 * character code is masked and mapped to its glyph record, a width byte followed by rows of
 * two-bit pixels, four to a byte. put_char_graphic draws the glyph at the cursor and moves the
 * cursor on by its width, starting a new line and scrolling the window at its edges.
 * cursor_to_pixels and cursor_to_cells turn the cursor between cells and pixels.
 */
#include "runtime/graphic_text.h"

#include <algorithm>

#include "machine/bios_video.h"
#include "runtime/interpreter.h"

namespace qz {
namespace {

// Pixel value i (from 0, leftmost) of the glyph row whose bytes begin at `row`.
uint8_t pixel_value(const Memory& mem, uint16_t segment, uint16_t row, int i) {
  const uint8_t byte = mem.read8(segment, uint16_t(row + i / 4));
  // Pixels run from the high bits: i = 5 reads the second byte shifted right by 4, which gives
  // bits 5 and 4.
  return uint8_t((byte >> (2 * (3 - i % 4))) & 3);
}

}  // namespace

int16_t cell_height(const ScreenState& s) {
  if (s.video_mode == 16) return 14;
  if (s.video_mode == 17 || s.video_mode == 18) return 16;
  return 8;
}

void draw_glyph(BiosVideo& video, uint16_t record_offset, uint16_t font_segment,
                const std::array<uint8_t, 4>& colours, uint16_t bytes_per_row_value,
                uint16_t glyph_rows_value, uint16_t draw_mode, uint16_t video_mode, uint16_t y,
                uint16_t x) {
  const uint8_t mode = uint8_t(video_mode);
  const int bytes_per_row = uint8_t(bytes_per_row_value);
  const int glyph_rows = uint8_t(glyph_rows_value);
  // The dots are written where the layout of the mode given puts them (page 0).
  const PixelLayout layout = pixel_layout_of(mode);
  if (!layout.has_dots() || bytes_per_row == 0 || glyph_rows == 0) return;
  const Memory& mem = video.memory();
  // Modes 17 and 19 walk every pixel of a row's bytes; the others draw the glyph's width,
  // and pixels past the row's bytes are blank spacing.
  const int row_pixels = 4 * bytes_per_row;
  int drawn = row_pixels;
  if (mode != 17 && mode != 19) {
    const int width = mem.read8(font_segment, record_offset);
    // The record's first byte is the glyph's width in pixels; a zero width draws nothing.
    if (width == 0) return;
    drawn = std::min(width, row_pixels);
  }
  // Draw mode 4 flips the pixel's bits by the colour; otherwise they are replaced by it. The
  // two-colour mode sets (or flips) its dots whatever the colours are.
  const bool xor_dots = uint8_t(draw_mode) == GLYPH_XOR;
  VideoDrawing drawing(video, layout);
  VideoSurface& dots = drawing.surface();
  // x and y are read as signed, so a glyph partly off the left or top edge is clipped pixel by
  // pixel.
  const int left = int16_t(x), top = int16_t(y);
  for (int r = 0; r < glyph_rows; ++r) {
    const int py = top + r;
    if (py < 0 || py >= layout.height) continue;
    // With 2 bytes per row, row 3 begins 7 bytes into the record, after the width byte.
    const uint16_t row = uint16_t(record_offset + 1 + r * bytes_per_row);
    for (int i = 0; i < drawn; ++i) {
      const int px = left + i;
      if (px < 0 || px >= layout.width) continue;
      const uint8_t value = pixel_value(mem, font_segment, row, i);
      // Zero pixels leave the screen as it is; mode 17 always writes colour 1.
      if (value != 0) dots.write_dot(px, py, mode == 17 ? 1 : colours[value], xor_dots);
    }
  }
}

std::optional<uint16_t> glyph_record(const Interpreter& in, uint8_t code) {
  const GraphicsFont& f = in.font;
  code = uint8_t(code & f.code_mask);
  if (code < f.first_code) return std::nullopt;
  // With first_code 32 and record_size 17, code 65 gives a record 33 * 17 = 561 bytes past the
  // font header.
  return uint16_t(f.font_offset + FONT_HEADER_SIZE + (code - f.first_code) * f.record_size);
}

namespace {

uint8_t glyph_width(const Interpreter& in, uint16_t record) {
  return in.m.memory().read8(in.font.font_segment, record);
}

void draw_at_cursor(Interpreter& in, uint16_t record, uint8_t draw_mode) {
  const GraphicsFont& f = in.font;
  const ScreenState& s = in.screen;
  draw_glyph(in.m.video(), record, f.font_segment, f.font_colours, f.bytes_per_row, f.glyph_rows,
             draw_mode, uint16_t(s.video_mode), uint16_t(s.cursor_row), uint16_t(s.cursor_col));
}

// Scrolls the text window up a line of cells (or clears it with 0 lines).
void scroll_window_up(Interpreter& in, uint8_t lines) {
  const ScreenState& s = in.screen;
  in.m.video().scroll(true, lines, 0, uint8_t(s.win_top), uint8_t(s.win_left),
                      uint8_t(s.win_bottom), uint8_t(s.win_right));
}

void carriage_return(Interpreter& in) {
  ScreenState& s = in.screen;
  const int cell = cell_height(s);
  // This is the last pixel row a line may start on: a cell height of 14, win_bottom 24 and
  // line_height 14 give 24 * 14 + 13 - 14 = 335.
  const int limit = s.win_bottom * cell + cell - 1 - in.font.line_height;
  s.cursor_col = int16_t(s.win_left * 8);
  int row = s.cursor_row + in.font.line_height;
  while (row > limit) {
    // Each pass moves the row up one cell. With mods.h set, the window is not scrolled but the row
    // still moves, and a one-line window is cleared rather than scrolled.
    if (!in.mods.h) scroll_window_up(in, s.win_top == s.win_bottom ? 0 : 1);
    row -= cell;
  }
  s.cursor_row = int16_t(row);
}

}  // namespace

void put_char_graphic(Interpreter& in, uint8_t c) {
  ScreenState& s = in.screen;
  c = uint8_t(c & in.font.code_mask);
  switch (c) {
    case 12:
      scroll_window_up(in, 0);
      // Code 12 clears the window, then homes the cursor as code 14 does.
      [[fallthrough]];
    case 14:
      s.cursor_col = int16_t(s.win_left * 8);
      s.cursor_row = int16_t(s.win_top * cell_height(s));
      return;
    case 13:
      carriage_return(in);
      return;
    default:
      break;
  }
  const std::optional<uint16_t> record = glyph_record(in, c);
  if (!record) return;
  const uint8_t width = glyph_width(in, *record);
  // A glyph that would reach past win_right * 8 goes to a new line first.
  if (s.cursor_col + width > s.win_right * 8) carriage_return(in);
  draw_at_cursor(in, *record, s.xor_text ? GLYPH_XOR : GLYPH_DRAW);
  s.cursor_col = int16_t(s.cursor_col + width);
}

void erase_char_graphic(Interpreter& in, uint8_t c) {
  ScreenState& s = in.screen;
  const std::optional<uint16_t> record = glyph_record(in, c);
  if (!record || s.cursor_col == s.win_left * 8) return;
  s.cursor_col = int16_t(s.cursor_col - glyph_width(in, *record));
  // Steps back by the glyph's width and redraws it with XOR, which removes a glyph drawn by XOR at
  // that spot.
  draw_at_cursor(in, *record, GLYPH_XOR);
}

void toggle_glyph_cursor(Interpreter& in) {
  const int16_t kind = in.screen.cursor_kind;
  // Only a cursor_kind above first_code is drawn; since it is drawn by XOR, a second call removes
  // it.
  if (kind <= int16_t(in.font.first_code)) return;
  if (const std::optional<uint16_t> record = glyph_record(in, uint8_t(kind))) {
    draw_at_cursor(in, *record, GLYPH_XOR);
  }
}

void cursor_to_pixels(ScreenState& s) {
  s.cursor_col = int16_t(s.cursor_col * 8);
  s.cursor_row = int16_t(s.cursor_row * cell_height(s));
}

void cursor_to_cells(ScreenState& s) {
  // Shifting by 3 divides the column by the 8-pixel cell width.
  s.cursor_col = int16_t(s.cursor_col >> 3);
  s.cursor_row = int16_t(s.cursor_row / cell_height(s));
}

}  // namespace qz

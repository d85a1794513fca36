// BIOS character output (09h): text modes store the character and attribute in the page's
// cells; graphics modes draw the glyph into the cell's pixels. Glyphs are 8 pixels wide and
// as high as the mode's character cell, from the machine's 8x8, 8x14 and 8x16 fonts. In the
// colour-graphics modes 4 to 6 the codes 128-255 come from the table that interrupt vector
// 1Fh points to; while that vector is 0 (no table set) they come from the 8x8 font's own
// glyphs of those codes.
#include <algorithm>

#include "machine/fonts.h"
#include "machine/machine.h"
#include "machine/video_surface.h"

namespace qz {
namespace {

inline constexpr uint16_t USER_GLYPH_VECTOR = 0x1F * 4;

}  // namespace

void Machine::video_write_char(uint8_t page, uint8_t ch, uint8_t attr, uint16_t count) {
  if (page >= video_pages()) return;
  const CursorInfo cur = video_get_cursor(page);
  const int cols = video_columns(), rows = video_rows();
  int cell = cur.row * cols + cur.col;
  if (video_is_text()) {
    for (uint16_t i = 0; i < count && cell < rows * cols; ++i, ++cell) {
      memory_.write16(mode_->segment, text_offset(page, cell / cols, cell % cols),
                      uint16_t(attr << 8 | ch));
    }
    ++video_version_;
    return;
  }

  // The glyph's lines, one byte each, leftmost pixel in bit 7.
  const int height = mode_->char_height;
  uint8_t glyph[16];
  const uint16_t table_off = memory_.read16(0, USER_GLYPH_VECTOR);
  const uint16_t table_seg = memory_.read16(0, USER_GLYPH_VECTOR + 2);
  const bool colour_graphics =
      mode_->family == VideoFamily::Cga4 || mode_->family == VideoFamily::Cga2;
  for (int line = 0; line < height; ++line) {
    if (height == 16) {
      glyph[line] = fonts::GLYPHS_16[ch][line];
    } else if (height == 14) {
      glyph[line] = fonts::GLYPHS_14[ch][line];
    } else if (ch >= 128 && colour_graphics && (table_off | table_seg) != 0) {
      glyph[line] = memory_.read8(table_seg, uint16_t(table_off + (ch - 128) * 8 + line));
    } else {
      glyph[line] = fonts::GLYPHS_8[ch][line & 7];
    }
  }
  // Mode 19 takes the whole attribute as the colour; the others XOR with bit 7.
  const bool all_colours = mode_->family == VideoFamily::Linear256;
  const bool xor_glyph = !all_colours && (attr & 0x80);
  const uint8_t colour = all_colours ? attr : uint8_t(attr & 0x7F);

  VideoSurface surface(memory_, vga_, *mode_, page);
  for (uint16_t i = 0; i < count && cell < rows * cols; ++i, ++cell) {
    const int row = cell / cols, col = cell % cols;
    graphics_char(page, row, col) = ch;
    const int x0 = col * 8, y0 = row * height;
    for (int line = 0; line < height; ++line) {
      for (int bit = 0; bit < 8; ++bit) {
        const bool on = (glyph[line] << bit) & 0x80;
        if (on) {
          surface.write_dot(x0 + bit, y0 + line, colour, xor_glyph);
        } else if (!xor_glyph) {
          surface.write_dot(x0 + bit, y0 + line, 0, false);
        }
      }
    }
  }
  ++video_version_;
}

void Machine::video_write_text(uint8_t page, uint8_t row, uint8_t col,
                               std::span<const uint8_t> chars, uint8_t attr) {
  if (!video_is_text() || page >= video_pages() || chars.empty()) return;
  const int cols = video_columns(), cells = video_rows() * cols;
  const int first = row * cols + col;
  if (first >= cells) return;
  const std::size_t count = std::min<std::size_t>(chars.size(), std::size_t(cells - first));
  // The cells lie side by side from the first one's offset: written at once unless they
  // wrap round the segment.
  const uint16_t start = text_offset(page, first / cols, first % cols);
  std::span<uint8_t> cells_there = memory_.video_span(mode_->segment, start, 2 * count);
  if (!cells_there.empty()) {
    uint8_t* cell = cells_there.data();
    for (std::size_t i = 0; i < count; ++i, cell += 2) {
      cell[0] = chars[i];
      cell[1] = attr;
    }
  } else {
    for (std::size_t i = 0; i < count; ++i) {
      memory_.write16(mode_->segment, uint16_t(start + 2 * i), uint16_t(attr << 8 | chars[i]));
    }
  }
  ++video_version_;
}

}  // namespace qz

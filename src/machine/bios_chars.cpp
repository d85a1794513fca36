// BIOS character output (09h): text modes store the character and attribute in the page's
// cells; graphics modes draw the glyph into the cell's pixels. Glyphs are 8 pixels wide and
// as high as the mode's character cell, from the machine's 8x8, 8x14 and 8x16 fonts. In the
// colour-graphics modes 4 to 6 the codes 128-255 come from the table that interrupt vector
// 1Fh points to; while that vector is 0 (no table set) they come from the 8x8 font's own
// glyphs of those codes.
#include <algorithm>

#include "machine/bios_video.h"
#include "machine/fonts.h"

namespace qz {
namespace {

inline constexpr uint16_t USER_GLYPH_VECTOR = 0x1F * 4;

}  // namespace

void BiosVideo::glyph_lines(uint8_t ch, uint8_t* lines) const {
  const int height = mode_->char_height;
  const uint16_t table_off = memory_.read16(0, USER_GLYPH_VECTOR);
  const uint16_t table_seg = memory_.read16(0, USER_GLYPH_VECTOR + 2);
  const bool colour_graphics =
      mode_->family == VideoFamily::Cga4 || mode_->family == VideoFamily::Cga2;
  for (int line = 0; line < height; ++line) {
    if (height == 16) {
      lines[line] = fonts::GLYPHS_16[ch][line];
    } else if (height == 14) {
      lines[line] = fonts::GLYPHS_14[ch][line];
    } else if (ch >= 128 && colour_graphics && (table_off | table_seg) != 0) {
      lines[line] = memory_.read8(table_seg, uint16_t(table_off + (ch - 128) * 8 + line));
    } else {
      lines[line] = fonts::GLYPHS_8[ch][line & 7];
    }
  }
}

bool BiosVideo::glyph_shown(uint8_t page, int row, int col, uint8_t ch) const {
  // A mode without a picture keeps the characters written to it.
  if (!layout_.has_dots()) return true;
  uint8_t glyph[16];
  glyph_lines(ch, glyph);
  const VideoSurface dots = surface(page);
  const int height = mode_->char_height, x0 = col * 8, y0 = row * height;
  // The glyph's dots all of one colour, and no other dot of the cell of that colour (the
  // others may differ: a fill around a character leaves its enclosed gaps as they were).
  int on_colour = -1;
  bool gaps = false;
  for (int pass = 0; pass < 2; ++pass) {
    for (int line = 0; line < height; ++line) {
      for (int bit = 0; bit < 8; ++bit) {
        const bool on = (glyph[line] << bit) & 0x80;
        if (on != (pass == 0)) continue;
        const int colour = dots.read_dot(x0 + bit, y0 + line);
        if (!on) {
          gaps = true;
          if (colour == on_colour) return false;
        } else if (on_colour < 0) {
          on_colour = colour;
        } else if (colour != on_colour) {
          return false;
        }
      }
    }
  }
  // A glyph without dots (a blank) shows anywhere; one of dots alone where they are not 0.
  return on_colour < 0 || gaps || on_colour != 0;
}

void BiosVideo::write_char(uint8_t page, uint8_t ch, uint8_t attr, uint16_t count, CharKind kind) {
  const CursorInfo cur = get_cursor(page);
  // A graphics mode of one page draws every page's characters on it, at that page's cursor.
  if (!is_text() && pages() == 1) page = 0;
  if (page >= pages()) return;
  const int cols = columns(), rows = this->rows();
  int cell = cur.row * cols + cur.col;
  if (is_text()) {
    for (uint16_t i = 0; i < count && cell < rows * cols; ++i, ++cell) {
      memory_.write16(mode_->segment, text_offset(page, cell / cols, cell % cols),
                      uint16_t(attr << 8 | ch));
    }
    changed();
    return;
  }

  // The glyph's lines, one byte each, leftmost pixel in bit 7.
  const int height = mode_->char_height;
  uint8_t glyph[16];
  glyph_lines(ch, glyph);
  // Mode 19 takes the whole attribute as the colour; the others XOR with bit 7.
  const bool xor_glyph = layout_.asks_xor(attr);
  const uint8_t colour = layout_.colour_part(attr);

  VideoSurface dots = surface(page);
  for (uint16_t i = 0; i < count && cell < rows * cols; ++i, ++cell) {
    const int row = cell / cols, col = cell % cols;
    const int x0 = col * 8, y0 = row * height;
    for (int line = 0; line < height; ++line) {
      for (int bit = 0; bit < 8; ++bit) {
        const bool on = (glyph[line] << bit) & 0x80;
        if (on) {
          dots.write_dot(x0 + bit, y0 + line, colour, xor_glyph);
        } else if (!xor_glyph) {
          dots.write_dot(x0 + bit, y0 + line, 0, false);
        }
      }
    }
    // The cell's character: the one drawn over it, or the one XORed onto it while the cell
    // shows it (XORed onto a blank cell; not when it XORed itself away or mixed with another
    // character, whose record stays for when it shows again). A mark is no character.
    if (kind == CharKind::Mark) continue;
    if (!xor_glyph || glyph_shown(page, row, col, ch)) graphics_char(page, row, col) = ch;
  }
  changed();
}

void BiosVideo::write_text(uint8_t page, uint8_t row, uint8_t col, std::span<const uint8_t> chars,
                           uint8_t attr) {
  if (!is_text() || page >= pages() || chars.empty()) return;
  const int cols = columns(), cells = rows() * cols;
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
  changed();
}

}  // namespace qz

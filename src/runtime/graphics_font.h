// The selected graphics font: where its FontImage lies in emulated memory and the values
// read from its header when N s: selected it. While a font is selected every printable
// character is drawn from it and the cursor is held in pixels.
#pragma once

#include <array>
#include <cstdint>

namespace qz {

// The first byte of every FontImage (the letter f).
inline constexpr uint8_t FONT_MAGIC = 0x66;
// Byte 6 of a FontImage with this value: 256 glyphs for the codes 0 to 255.
inline constexpr uint8_t FONT_EXTENDED = 0x45;
// The header before the first GlyphRecord.
inline constexpr uint16_t FONT_HEADER_SIZE = 32;

struct GraphicsFont {
  uint16_t font_offset = 0;  // offset of the FontImage; not 0 exactly while one is selected
  uint16_t font_segment = 0;
  uint16_t first_code = 0;     // code of the first GlyphRecord: 32, or 0 for an extended font
  uint16_t code_mask = 0;      // 127, or 255 for an extended font
  uint16_t record_size = 0;    // glyph_rows x bytes_per_row + 1
  uint16_t bytes_per_row = 0;  // 0..7
  uint16_t glyph_rows = 0;     // 0..31
  int16_t line_height = 0;     // pixels a carriage return moves down
  int16_t column_pitch = 0;    // pixels per column of the cursor-placing command
  int16_t row_pitch = 0;       // pixels per row of the cursor-placing command
  // The colours of the pixel values 0 to 3; entry 0 is never drawn.
  std::array<uint8_t, 4> font_colours{};
};

}  // namespace qz

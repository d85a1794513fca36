// Glyph tables for the text screen, one per character cell height, indexed by code page 437
// code. Each glyph is one byte per pixel row, top row first; bit 7 is the leftmost pixel.
// The tables are generated at build time from the system console fonts.
#pragma once

#include <cstdint>

namespace qz::fonts {

extern const uint8_t GLYPHS_8[256][8];    // 8x8 cells (CGA, EGA/VGA 43/50-line text)
extern const uint8_t GLYPHS_14[256][14];  // 8x14 cells (EGA text)
extern const uint8_t GLYPHS_16[256][16];  // 8x16 cells (VGA text)

}  // namespace qz::fonts

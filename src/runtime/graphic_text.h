// Graphic text: characters drawn from the selected graphics font straight into video
// memory, the cursor held in pixels meanwhile, and the conversions of the cursor between
// character cells and pixels.
//
// A GlyphRecord is a width byte (pixels the cursor moves on) and glyph_rows rows of
// bytes_per_row bytes; each byte holds 4 pixels of 2 bits, the leftmost in the top bits.
// Pixel value 0 is transparent, 1 to 3 are drawn in the colours of font_colours.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "runtime/screen_state.h"

namespace qz {

class BiosVideo;
struct Interpreter;

// The draw modes of draw_glyph.
inline constexpr uint8_t GLYPH_DRAW = 0;
inline constexpr uint8_t GLYPH_XOR = 4;

// Pixel height of a character cell: 8, 14 in mode 16 and 16 in modes 17 and 18. A cell is
// always 8 pixels wide.
int16_t cell_height(const ScreenState& s);

// Draws the GlyphRecord at font_segment:record_offset with its top-left pixel at (x, y),
// writing the dots of page 0 where the PixelLayout of `video_mode` puts them. Modes 4, 5
// and 6 (B800h), 13 to 16 and 18 (the adapter's planes) and 17 and 19 (A000h) are drawn;
// any other mode draws nothing. Modes 17 and 19 draw all 4 x bytes_per_row pixels of a row
// whatever the width byte says (mode 17 ignores the colours too); the others draw `width`
// pixels, of which those beyond the row's bytes are spacing. Pixels outside the screen
// are not drawn. Only the low 8 bits of the four middle values are used.
void draw_glyph(BiosVideo& video, uint16_t record_offset, uint16_t font_segment,
                const std::array<uint8_t, 4>& colours, uint16_t bytes_per_row, uint16_t glyph_rows,
                uint16_t draw_mode, uint16_t video_mode, uint16_t y, uint16_t x);

// The offset of the GlyphRecord of a code in the selected font (the code masked with
// code_mask first); nothing for a code below the font's first code.
std::optional<uint16_t> glyph_record(const Interpreter& in, uint8_t code);

// put_char while a graphics font is selected: 12 clears the window, 13 and 14 move the
// cursor, every other code is drawn from its glyph (none below the first code).
void put_char_graphic(Interpreter& in, uint8_t c);
// Steps back over the glyph of c and removes it by drawing it again with XOR; nothing at
// the window's left edge or for a code without a glyph.
void erase_char_graphic(Interpreter& in, uint8_t c);
// The glyph of cursor_kind XORed at the cursor: the cursor while a font is selected.
void toggle_glyph_cursor(Interpreter& in);

// The cursor from cells to pixels (col x 8, row x cell height) and back (col / 8
// arithmetic, row / cell height truncated).
void cursor_to_pixels(ScreenState& s);
void cursor_to_cells(ScreenState& s);

}  // namespace qz

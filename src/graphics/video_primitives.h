// The lowest drawing layer: single dots through the BIOS dot services, and sprite pictures
// put straight into video memory. None of them clips or checks its arguments; the BIOS
// leaves out dots beyond the screen, and every picture byte is written through the
// machine's memory accessors, which keep addresses inside emulated memory.
#pragma once

#include <cstdint>

#include "machine/video_layout.h"

namespace qz {

class BiosVideo;

// The value of the xor arguments that asks for XOR drawing (bit 7 of the BIOS colour).
inline constexpr int16_t XOR_DRAWING = 0x80;

// What drawing in `colour` with the XOR flag `xor_mode` puts in a mode of `layout`: where
// bit 7 of a colour asks the BIOS for XOR, colour and flag join in one BIOS colour, as they
// reach its dot service; in 256 colours the byte is all colour and the flag alone XORs.
struct Ink {
  uint8_t colour;
  bool xor_dot;
};
inline Ink pen_ink(const PixelLayout& layout, int16_t colour, int16_t xor_mode) {
  if (!layout.xor_bit) return {uint8_t(colour), xor_mode != 0};
  const uint8_t bios_colour = uint8_t(colour | xor_mode);
  return {layout.colour_part(bios_colour), layout.asks_xor(bios_colour)};
}

// The points of a dot of each size around (0, 0) in the order write_dot writes them: the
// first alone is a dot of size 1, the first four a 2x2 block, all nine the 3x3 block.
struct DotPoint {
  int8_t dx, dy;
};
inline constexpr DotPoint DOT_BLOCK[9] = {{0, 0},   {1, 0},  {1, 1},  {0, 1}, {0, -1},
                                          {-1, -1}, {-1, 0}, {-1, 1}, {1, -1}};
// How many points of DOT_BLOCK a dot of `size` has (only its low 8 bits count).
inline int dot_points(int16_t size) {
  const uint8_t s = uint8_t(size);
  return s == 0 ? 0 : s == 1 ? 1 : s == 2 ? 4 : 9;
}

// Draws a dot of `size` (low 8 bits: 0 nothing, 1 one dot, 2 a 2x2 block, any other a
// 3x3 block around the point) in `colour`; `xor_mode` 0x80 XORs it onto the screen. Each
// point of a block is written once, so a block drawn twice with XOR vanishes.
void write_dot(BiosVideo& video, int16_t x, int16_t y, int16_t colour, int16_t size,
               int16_t xor_mode);
// The colour number of a dot (0..255).
uint8_t read_dot(BiosVideo& video, int16_t x, int16_t y);

// Puts sprite `sprite` of the SpriteStore at store_segment:store_offset at pixel (x, y),
// by the routine of `mode`: the colour-graphics routine (always XOR, into video_segment),
// the planar routine of modes 13 to 16 and 18, the two-colour routine of mode 17 or the
// 256-colour routine of mode 19 (these three XOR when xor_mode is 0x80, else copy).
void put_sprite(BiosVideo& video, uint16_t store_offset, int16_t sprite, int16_t x, int16_t y,
                uint16_t video_segment, int16_t mode, int16_t xor_mode, uint16_t store_segment);

}  // namespace qz

// Where the dots of a graphics mode lie in video memory, built from the mode table: the one
// description of video memory's pixels. The BIOS dot, character and scroll services, the
// direct drawing of lines, bars, fills, graphic text and sprites, and the display's renderer
// all take from it where a dot's bits are and which bits a colour stores.
#pragma once

#include <cstdint>

#include "machine/video_modes.h"

namespace qz {

struct PixelLayout {
  int width = 0, height = 0;  // in dots; 0 x 0 in the text and blank modes, which have none
  int bits = 8;               // per dot and plane: 1, 2 or 8, the leftmost dot in the top bits
  int lane_shift = 3;         // log2 of bits
  int planes = 1;             // 1: packed dots in memory at `segment`; 4: the adapter's planes
  uint16_t segment = 0;       // where the CPU sees the memory
  uint32_t line_bytes = 0;    // from a line to the next one of its bank
  uint32_t odd_bank = 0;      // two banks: where the odd lines start (0 with one bank)
  int bank_shift = 0;         // 1 with two banks (even and odd lines), else 0
  uint32_t page_size = 0;     // bytes of a display page (of each plane)
  int pages = 1;
  int cell_height = 8;                 // lines of a character cell
  uint8_t colour_mask = 0xFF;          // the bits of a colour that a dot stores
  uint8_t read_mask = 0xFF;            // the stored bits that a dot's colour is read from
  bool colour_to_every_plane = false;  // bit 0 of a colour goes to all four planes
  bool xor_bit = true;  // bit 7 of a colour given to the dot services asks for XOR (not in
                        // 256 colours, where the whole byte is the colour)

  bool has_dots() const { return width != 0; }
  // From the start of a page to the first byte of line y.
  uint32_t line_offset(int y) const {
    return (uint32_t(y) & uint32_t(bank_shift)) * odd_bank +
           (uint32_t(y) >> bank_shift) * line_bytes;
  }
  int dots_per_byte() const { return 8 >> lane_shift; }
  // The byte of dot x in its line, and where the dot's bits lie in that byte.
  uint32_t byte_of(int x) const { return uint32_t(x) >> (3 - lane_shift); }
  int shift_of(int x) const { return 8 - bits - ((x & (dots_per_byte() - 1)) << lane_shift); }
  uint8_t lane_mask() const { return uint8_t((1u << bits) - 1); }
  uint8_t dot_mask(int x) const { return uint8_t(lane_mask() << shift_of(x)); }

  // Of a colour given to the dot and character services: whether it asks for XOR, and the
  // colour it draws.
  bool asks_xor(uint8_t colour) const { return xor_bit && (colour & 0x80) != 0; }
  uint8_t colour_part(uint8_t colour) const { return xor_bit ? colour & 0x7F : colour; }
  // The bits a dot written in `colour` stores: the low bits of the colour that the mode has,
  // in the planar modes bit p in plane p.
  uint8_t stored(uint8_t colour) const {
    if (colour_to_every_plane) return colour & 1 ? 0x0F : 0x00;
    return colour & colour_mask;
  }
  // The colour that a dot of stored bits `bits` reads as.
  uint8_t colour_of(uint8_t stored_bits) const { return stored_bits & read_mask; }
  // The byte of plane p (0 in the packed modes) in which every dot stores `stored_bits`.
  uint8_t fill_byte(int plane, uint8_t stored_bits) const {
    if (planes == 1) return uint8_t((stored_bits & lane_mask()) * (0xFF / lane_mask()));
    return (stored_bits >> plane & 1) ? 0xFF : 0x00;
  }
};

// The layout of a mode's dots (none in the text and blank modes):
//   colour graphics  2 or 1 bits a dot, even lines from offset 0, odd lines from 2000h
//   planar           one bit a dot in each of four planes; the two-colour mode shows plane 0
//                    and its dots go to every plane
//   256 colours      one byte a dot
PixelLayout pixel_layout(const VideoMode& mode);

// The layout of a mode number, as the interpreter's routines choose by it (any number the
// adapter does not have: no dots).
PixelLayout pixel_layout_of(int mode_number);

}  // namespace qz

// Sprite pictures put straight into video memory, one routine per family of video modes.
// Every byte goes through the memory accessors with 16-bit offsets, so a picture beyond
// the screen lands elsewhere in its video segment, never outside emulated memory.
#include <array>

#include "graphics/video_primitives.h"
#include "machine/machine.h"

namespace qz {
namespace {

// EGA/VGA register ports and the registers the planar routine sets.
constexpr uint16_t SEQUENCER_INDEX = 0x3C4;
constexpr uint16_t SEQUENCER_DATA = 0x3C5;
constexpr uint16_t GRAPHICS_INDEX = 0x3CE;
constexpr uint16_t GRAPHICS_DATA = 0x3CF;
constexpr uint8_t MAP_MASK = 2;
constexpr uint8_t FUNCTION_SELECT = 3;
constexpr uint8_t GRAPHICS_MODE = 5;
constexpr uint8_t BIT_MASK = 8;
constexpr uint8_t FUNCTION_XOR = 0x18;

// A block of a colour-graphics picture and where it stands in the sprite: `right` steps
// of 8 bytes to the right and `down` steps of 32 lines.
struct BlockPlace {
  uint8_t block;  // 1..8
  uint8_t right, down;
};
struct BlockList {
  uint8_t count;
  std::array<BlockPlace, 8> places;
};

// Sprites 9 to 17 combine blocks; 17 stands for every number above 16 as well.
constexpr std::array<BlockList, 9> COMBINED_SPRITES = {{
    {2, {{{1, 0, 0}, {5, 0, 1}}}},                        // 9
    {2, {{{2, 0, 0}, {6, 0, 1}}}},                        // 10
    {2, {{{3, 0, 0}, {4, 1, 0}}}},                        // 11
    {2, {{{7, 0, 0}, {8, 1, 0}}}},                        // 12
    {4, {{{1, 0, 0}, {2, 1, 0}, {5, 0, 1}, {6, 1, 1}}}},  // 13
    {4, {{{3, 0, 0}, {4, 1, 0}, {7, 0, 1}, {8, 1, 1}}}},  // 14
    {4, {{{1, 0, 0}, {2, 1, 0}, {3, 2, 0}, {4, 3, 0}}}},  // 15
    {4, {{{5, 0, 0}, {6, 1, 0}, {7, 2, 0}, {8, 3, 0}}}},  // 16
    {8,
     {{{1, 0, 0},
       {2, 1, 0},
       {3, 2, 0},
       {4, 3, 0},  //
       {5, 0, 1},
       {6, 1, 1},
       {7, 2, 1},
       {8, 3, 1}}}},  // 17
}};

BlockList blocks_of(int16_t sprite) {
  if (sprite >= 1 && sprite <= 8) return {1, {{{uint8_t(sprite), 0, 0}}}};
  if (sprite >= 9 && sprite <= 16) return COMBINED_SPRITES[size_t(sprite - 9)];
  return COMBINED_SPRITES[8];
}

constexpr uint16_t CGA_LINE_BYTES = 80;
constexpr uint16_t CGA_ODD_BANK = 0x2000;
constexpr uint16_t CGA_BANK_BYTES = 8000;   // 100 line pairs
constexpr uint16_t CGA_BLOCK_DOWN = 0x500;  // 16 line pairs

// Always XOR: the picture starts on the even line at or above y, on the byte of pixel x in
// modes 4 and 5 (and of pixel 8 x (x div 4) in mode 6, which shares the formula).
void put_colour_graphics(Memory& mem, uint16_t store_segment, uint16_t store_offset, int16_t sprite,
                         int16_t x, int16_t y, uint16_t video_segment) {
  const uint16_t start = uint16_t((y >> 1) * CGA_LINE_BYTES + (x >> 2));
  const BlockList list = blocks_of(sprite);
  for (int b = 0; b < list.count; ++b) {
    const BlockPlace& place = list.places[size_t(b)];
    uint16_t picture = uint16_t(store_offset + (place.block - 1) * 256);
    uint16_t offset = uint16_t(start + place.right * 8 + place.down * CGA_BLOCK_DOWN);
    for (int pair = 0; pair < 16; ++pair) {
      // The picture wraps from the bottom of the screen to the top.
      if (offset >= CGA_BANK_BYTES) offset = uint16_t(offset - CGA_BANK_BYTES);
      for (int i = 0; i < 8; ++i) {
        const uint16_t even = uint16_t(offset + i);
        const uint16_t odd = uint16_t(even + CGA_ODD_BANK);
        mem.write8(video_segment, even,
                   uint8_t(mem.read8(video_segment, even) ^
                           mem.read8(store_segment, uint16_t(picture + i))));
        mem.write8(video_segment, odd,
                   uint8_t(mem.read8(video_segment, odd) ^
                           mem.read8(store_segment, uint16_t(picture + 8 + i))));
      }
      picture = uint16_t(picture + 16);
      offset = uint16_t(offset + CGA_LINE_BYTES);
    }
  }
}

// Four planes of 64 lines of 8 bytes, written through the map mask; with XOR each screen
// byte is read first, which loads the latches, and the write XORs the picture into them.
void put_planar(Machine& m, uint16_t store_segment, uint16_t store_offset, int16_t x, int16_t y,
                uint16_t line_bytes, bool xor_drawing) {
  Memory& mem = m.memory();
  const uint16_t start = uint16_t(y * line_bytes + (x >> 3));
  m.port_out(GRAPHICS_INDEX, GRAPHICS_MODE);
  m.port_out(GRAPHICS_DATA, 0);
  m.port_out(GRAPHICS_INDEX, FUNCTION_SELECT);
  m.port_out(GRAPHICS_DATA, xor_drawing ? FUNCTION_XOR : 0);
  m.port_out(GRAPHICS_INDEX, BIT_MASK);
  m.port_out(GRAPHICS_DATA, 0xFF);
  m.port_out(SEQUENCER_INDEX, MAP_MASK);
  uint16_t picture = store_offset;
  for (uint8_t mask = 1; mask <= 8; mask = uint8_t(mask << 1)) {
    m.port_out(SEQUENCER_DATA, mask);
    uint16_t offset = start;
    for (int line = 0; line < 64; ++line) {
      for (int i = 0; i < 8; ++i) {
        const uint16_t at = uint16_t(offset + i);
        if (xor_drawing) (void)mem.read8(GRAPHICS_SEG, at);
        mem.write8(GRAPHICS_SEG, at, mem.read8(store_segment, picture));
        picture = uint16_t(picture + 1);
      }
      offset = uint16_t(offset + line_bytes);
    }
  }
  m.port_out(SEQUENCER_DATA, 0x0F);
  m.port_out(GRAPHICS_INDEX, FUNCTION_SELECT);
  m.port_out(GRAPHICS_DATA, 0);
}

// `lines` lines of `width` picture bytes, `line_bytes` apart on the screen from `start`.
void put_packed(Memory& mem, uint16_t store_segment, uint16_t store_offset, uint16_t start,
                int lines, int width, uint16_t line_bytes, bool xor_drawing) {
  uint16_t picture = store_offset;
  uint16_t offset = start;
  for (int line = 0; line < lines; ++line) {
    for (int i = 0; i < width; ++i) {
      const uint16_t at = uint16_t(offset + i);
      uint8_t byte = mem.read8(store_segment, picture);
      if (xor_drawing) byte ^= mem.read8(GRAPHICS_SEG, at);
      mem.write8(GRAPHICS_SEG, at, byte);
      picture = uint16_t(picture + 1);
    }
    offset = uint16_t(offset + line_bytes);
  }
}

}  // namespace

void put_sprite(Machine& m, uint16_t store_offset, int16_t sprite, int16_t x, int16_t y,
                uint16_t video_segment, int16_t mode, int16_t xor_mode, uint16_t store_segment) {
  const bool xor_drawing = xor_mode == XOR_DRAWING;
  switch (mode) {
    case 13:
      put_planar(m, store_segment, store_offset, x, y, 40, xor_drawing);
      return;
    case 14:
    case 15:
    case 16:
    case 18:  // 640x480 in 16 colours is planar too, 80 bytes a line
      put_planar(m, store_segment, store_offset, x, y, 80, xor_drawing);
      return;
    case 17:
      // From the line at or above y whose number is a multiple of 16.
      put_packed(m.memory(), store_segment, store_offset, uint16_t((y >> 4) * 1280 + (x >> 3)), 64,
                 8, 80, xor_drawing);
      return;
    case 19:
      put_packed(m.memory(), store_segment, store_offset, uint16_t(y * 320 + x), 32, 32, 320,
                 xor_drawing);
      return;
    default:
      put_colour_graphics(m.memory(), store_segment, store_offset, sprite, x, y, video_segment);
      return;
  }
}

}  // namespace qz

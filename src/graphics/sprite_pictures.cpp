// Sprite pictures put straight into video memory, one routine per family of video modes,
// each placing the picture by the PixelLayout of its mode (line bytes, banks). Every byte
// goes through the memory accessors with 16-bit offsets, so a picture beyond the screen
// lands elsewhere in its video segment, never outside emulated memory.
#include <array>
#include <cstring>

#include "graphics/video_primitives.h"
#include "machine/bios_video.h"

namespace qz {
namespace {

// Puts runs of picture bytes into video memory, XORed or copied. A run that stays inside
// its segments, below the ROM, clear of the display adapter's window and apart from its
// source is done on the bytes at once; any other byte by byte through the accessors, as
// the routines define it. Runs done at once are announced to the display at the end.
class PictureWriter {
 public:
  explicit PictureWriter(BiosVideo& video)
      : video_(video), mem_(video.memory()), planar_(video.mode_info().is_planar()) {}
  ~PictureWriter() {
    if (touched_) video_.changed();
  }
  PictureWriter(const PictureWriter&) = delete;
  PictureWriter& operator=(const PictureWriter&) = delete;

  void put(uint16_t seg, uint16_t off, uint16_t src_seg, uint16_t src_off, int count,
           bool xor_drawing) {
    const uint32_t to = linear_address(seg, off), from = linear_address(src_seg, src_off);
    const uint32_t n = uint32_t(count);
    const bool direct = off + n <= 0x10000 && src_off + n <= 0x10000 &&
                        to + n <= (uint32_t(ROM_SEG) << 4) && from + n <= MEMORY_SIZE &&
                        (to + n <= from || from + n <= to) && !in_window(to, n) &&
                        !in_window(from, n);
    if (!direct) {
      for (int i = 0; i < count; ++i) {
        const uint16_t at = uint16_t(off + i);
        uint8_t byte = mem_.read8(src_seg, uint16_t(src_off + i));
        if (xor_drawing) byte ^= mem_.read8(seg, at);
        mem_.write8(seg, at, byte);
      }
      return;
    }
    uint8_t* dst = mem_.span(to, n).data();
    const uint8_t* src = mem_.span(from, n).data();
    if (xor_drawing) {
      for (uint32_t i = 0; i < n; ++i) dst[i] ^= src[i];
    } else {
      std::memcpy(dst, src, n);
    }
    touched_ = true;
  }

 private:
  // The planar modes show the adapter's planes at A0000h, reached only through its logic.
  bool in_window(uint32_t linear, uint32_t n) const {
    return planar_ && linear < GRAPHICS_WINDOW_END && linear + n > GRAPHICS_WINDOW_START;
  }
  static constexpr uint32_t GRAPHICS_WINDOW_START = 0xA0000, GRAPHICS_WINDOW_END = 0xB0000;
  BiosVideo& video_;
  Memory& mem_;
  bool planar_;
  bool touched_ = false;
};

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

// Always XOR: the picture starts on the even line at or above y, on the byte of pixel x in
// modes 4 and 5 (and of pixel 8 x (x div 4) in mode 6, which shares the formula), in the
// layout of the colour-graphics modes. A block is 16 line pairs of 8 bytes, 32 lines.
void put_colour_graphics(BiosVideo& video, uint16_t store_segment, uint16_t store_offset,
                         int16_t sprite, int16_t x, int16_t y, uint16_t video_segment) {
  const PixelLayout cga = pixel_layout_of(4);
  const uint16_t line_bytes = uint16_t(cga.line_bytes);
  const uint16_t odd_bank = uint16_t(cga.odd_bank);
  const uint16_t bank_bytes = uint16_t(cga.height / 2 * line_bytes);  // the even lines
  const uint16_t block_down = uint16_t(16 * line_bytes);              // 16 line pairs
  PictureWriter writer(video);
  const uint16_t start = uint16_t((y >> 1) * line_bytes + cga.byte_of(x));
  const BlockList list = blocks_of(sprite);
  for (int b = 0; b < list.count; ++b) {
    const BlockPlace& place = list.places[size_t(b)];
    uint16_t picture = uint16_t(store_offset + (place.block - 1) * 256);
    uint16_t offset = uint16_t(start + place.right * 8 + place.down * block_down);
    for (int pair = 0; pair < 16; ++pair) {
      // The picture wraps from the bottom of the screen to the top.
      if (offset >= bank_bytes) offset = uint16_t(offset - bank_bytes);
      writer.put(video_segment, offset, store_segment, picture, 8, true);
      writer.put(video_segment, uint16_t(offset + odd_bank), store_segment, uint16_t(picture + 8),
                 8, true);
      picture = uint16_t(picture + 16);
      offset = uint16_t(offset + line_bytes);
    }
  }
}

// Four planes of 64 lines of 8 bytes, written through the map mask; with XOR each screen
// byte is read first, which loads the latches, and the write XORs the picture into them.
void put_planar(BiosVideo& video, uint16_t store_segment, uint16_t store_offset, int16_t x,
                int16_t y, const PixelLayout& layout, bool xor_drawing) {
  Memory& mem = video.memory();
  const auto port = [&video](uint16_t number, uint8_t value) { video.port_out(number, value); };
  const uint16_t line_bytes = uint16_t(layout.line_bytes);
  const uint16_t start = uint16_t(y * line_bytes + layout.byte_of(x));
  port(vga::GRAPHICS_INDEX, vga::GC_MODE);
  port(vga::GRAPHICS_DATA, 0);
  port(vga::GRAPHICS_INDEX, vga::GC_DATA_ROTATE);
  port(vga::GRAPHICS_DATA, xor_drawing ? vga::FUNCTION_XOR : 0);
  port(vga::GRAPHICS_INDEX, vga::GC_BIT_MASK);
  port(vga::GRAPHICS_DATA, 0xFF);
  port(vga::SEQUENCER_INDEX, vga::SEQ_MAP_MASK);
  uint16_t picture = store_offset;
  for (uint8_t mask = 1; mask <= 8; mask = uint8_t(mask << 1)) {
    port(vga::SEQUENCER_DATA, mask);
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
  port(vga::SEQUENCER_DATA, 0x0F);
  port(vga::GRAPHICS_INDEX, vga::GC_DATA_ROTATE);
  port(vga::GRAPHICS_DATA, 0);
}

// `lines` lines of `width` picture bytes, `line_bytes` apart on the screen from `start`.
void put_packed(BiosVideo& video, uint16_t store_segment, uint16_t store_offset, uint16_t start,
                int lines, int width, uint16_t line_bytes, bool xor_drawing) {
  PictureWriter writer(video);
  uint16_t picture = store_offset;
  uint16_t offset = start;
  for (int line = 0; line < lines; ++line) {
    writer.put(GRAPHICS_SEG, offset, store_segment, picture, width, xor_drawing);
    picture = uint16_t(picture + width);
    offset = uint16_t(offset + line_bytes);
  }
}

}  // namespace

void put_sprite(BiosVideo& video, uint16_t store_offset, int16_t sprite, int16_t x, int16_t y,
                uint16_t video_segment, int16_t mode, int16_t xor_mode, uint16_t store_segment) {
  const bool xor_drawing = xor_mode == XOR_DRAWING;
  // The routine goes by the mode number; where the picture lies, by the mode's layout.
  const PixelLayout layout = pixel_layout_of(mode);
  const uint16_t line_bytes = uint16_t(layout.line_bytes);
  switch (mode) {
    case 13:
    case 14:
    case 15:
    case 16:
    case 18:  // 640x480 in 16 colours is planar too
      put_planar(video, store_segment, store_offset, x, y, layout, xor_drawing);
      return;
    case 17:
      // From the line at or above y whose number is a multiple of 16.
      put_packed(video, store_segment, store_offset,
                 uint16_t((y >> 4) * 16 * line_bytes + layout.byte_of(x)), 64, 8, line_bytes,
                 xor_drawing);
      return;
    case 19:
      put_packed(video, store_segment, store_offset, uint16_t(y * line_bytes + layout.byte_of(x)),
                 32, 32, line_bytes, xor_drawing);
      return;
    default:
      put_colour_graphics(video, store_segment, store_offset, sprite, x, y, video_segment);
      return;
  }
}

}  // namespace qz

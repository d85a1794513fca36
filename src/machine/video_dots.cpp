// BIOS dot services of the graphics modes whose video memory is a plain array: the colour
// graphics modes at B800h and the two-colour and 256-colour modes at A000h. The planar
// modes are not modelled yet and draw nothing.
#include "machine/machine.h"

namespace qz {
namespace {

struct DotPlace {
  uint32_t linear;  // the byte of the dot
  int shift;        // its bits within the byte, from the right
  uint8_t mask;     // the bits of one dot, unshifted
};

bool dot_place(uint8_t mode, uint16_t x, uint16_t y, DotPlace& p) {
  switch (mode) {
    case 4:
    case 5:
      if (x >= 320 || y >= 200) return false;
      p = {linear_address(TEXT_SEG, uint16_t((y & 1) * 0x2000 + (y / 2) * 80 + x / 4)),
           6 - 2 * (x % 4), 3};
      return true;
    case 6:
      if (x >= 640 || y >= 200) return false;
      p = {linear_address(TEXT_SEG, uint16_t((y & 1) * 0x2000 + (y / 2) * 80 + x / 8)), 7 - x % 8,
           1};
      return true;
    case 17:
      if (x >= 640 || y >= 480) return false;
      p = {linear_address(GRAPHICS_SEG, uint16_t(y * 80 + x / 8)), 7 - x % 8, 1};
      return true;
    case 19:
      if (x >= 320 || y >= 200) return false;
      p = {linear_address(GRAPHICS_SEG, uint16_t(y * 320 + x)), 0, 0xFF};
      return true;
    default:
      return false;
  }
}

}  // namespace

void Machine::video_write_dot(uint8_t, uint16_t x, uint16_t y, uint8_t colour) {
  DotPlace p;
  if (!dot_place(video_mode(), x, y, p)) return;
  uint8_t* byte = memory_.data() + p.linear;
  const uint8_t bits = uint8_t((colour & p.mask) << p.shift);
  if (colour & 0x80 && p.mask != 0xFF) {
    *byte ^= bits;
  } else if (colour & 0x80) {
    *byte ^= colour & 0x7F;
  } else {
    *byte = uint8_t((*byte & ~(p.mask << p.shift)) | bits);
  }
  ++video_version_;
}

uint8_t Machine::video_read_dot(uint8_t, uint16_t x, uint16_t y) {
  DotPlace p;
  if (!dot_place(video_mode(), x, y, p)) return 0;
  return uint8_t((memory_.data()[p.linear] >> p.shift) & p.mask);
}

// The display keeps no palette, border or colour registers yet.
void Machine::video_set_background(uint8_t) {}
void Machine::video_select_cga_palette(uint8_t) {}
void Machine::video_set_palette_register(uint8_t, uint8_t) {}
void Machine::video_set_overscan(uint8_t) {}
void Machine::video_set_dac(uint8_t, uint8_t, uint8_t, uint8_t) {}

}  // namespace qz

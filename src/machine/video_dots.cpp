// BIOS dot services (0Ch write, 0Dh read) of the graphics modes. Bit 7 of the colour XORs
// the dot onto the screen where the mode's layout says so (not in 256 colours); the dot
// keeps the low bits of the colour that the mode has. The
// page counts in the modes that have several; the others ignore it.
#include "machine/bios_video.h"

namespace qz {

void BiosVideo::write_dot(uint8_t page, uint16_t x, uint16_t y, uint8_t colour) {
  draw_dot(page, x, y, layout_.colour_part(colour), layout_.asks_xor(colour));
}

void BiosVideo::draw_dot(uint8_t page, uint16_t x, uint16_t y, uint8_t colour, bool xor_dot) {
  if (pages() > 1 && page >= pages()) return;
  VideoSurface dots = surface(page);
  if (!dots.contains(x, y)) return;
  dots.write_dot(x, y, colour, xor_dot);
  changed();
}

uint8_t BiosVideo::read_dot(uint8_t page, uint16_t x, uint16_t y) {
  if (pages() > 1 && page >= pages()) return 0;
  return surface(page).read_dot(x, y);
}

}  // namespace qz

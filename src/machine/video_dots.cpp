// BIOS dot services (0Ch write, 0Dh read) of the graphics modes. Bit 7 of the colour XORs
// the dot onto the screen; the dot keeps the low bits of the colour that the mode has. The
// page counts in the modes that have several; the others ignore it.
#include "machine/machine.h"
#include "machine/video_surface.h"

namespace qz {

void Machine::video_write_dot(uint8_t page, uint16_t x, uint16_t y, uint8_t colour) {
  if (video_pages() > 1 && page >= video_pages()) return;
  VideoSurface surface(memory_, vga_, *mode_, page);
  if (!surface.contains(x, y)) return;
  surface.write_dot(x, y, colour & 0x7F, (colour & 0x80) != 0);
  ++video_version_;
}

uint8_t Machine::video_read_dot(uint8_t page, uint16_t x, uint16_t y) {
  if (video_pages() > 1 && page >= video_pages()) return 0;
  return VideoSurface(memory_, vga_, *mode_, page).read_dot(x, y);
}

}  // namespace qz

// BIOS colour services: background and border (0Bh, BH 0), the palette of modes 4 and 5
// (0Bh, BH 1), the palette registers, the overscan and the colour registers (10h).
#include "machine/bios_video.h"

namespace qz {

void BiosVideo::set_background(uint8_t colour) {
  const uint8_t value = STANDARD_PALETTE[colour & 15];
  switch (mode_->family) {
    case VideoFamily::Cga4:
      // As the colour-select register: background, border and the brightness (bit 4) of
      // colours 1 to 3; the palette stays.
      vga_.cga_colour_select(uint8_t((colour & 0x1F) | (vga_.cga_colour() & 0x20)));
      memory_.write8(BIOS_DATA_SEG, bda::CGA_PALETTE, vga_.cga_colour());
      break;
    case VideoFamily::Text:
    case VideoFamily::Linear256:
      vga_.set_overscan(value);
      break;
    default:
      vga_.set_palette_register(0, value);
      vga_.set_overscan(value);
      break;
  }
  changed();
}

void BiosVideo::select_cga_palette(uint8_t palette) {
  if (mode_->family != VideoFamily::Cga4) return;
  vga_.cga_colour_select(uint8_t((vga_.cga_colour() & ~0x20) | (palette & 1) << 5));
  memory_.write8(BIOS_DATA_SEG, bda::CGA_PALETTE, vga_.cga_colour());
  changed();
}

void BiosVideo::set_palette_register(uint8_t reg, uint8_t value) {
  if (reg >= 16) return;
  vga_.set_palette_register(reg, value);
  changed();
}

void BiosVideo::set_overscan(uint8_t colour) {
  vga_.set_overscan(colour);
  changed();
}

void BiosVideo::set_dac(uint8_t index, uint8_t red, uint8_t green, uint8_t blue) {
  vga_.set_dac(index, {red, green, blue});
  changed();
}

}  // namespace qz

// The adapter's colours: the colour registers each mode starts with, the way a pixel value
// finds its colour register, and the colour adapter's palettes of modes 4 to 6.
#include <cstddef>

#include "machine/vga.h"

namespace qz {
namespace {

// A palette value (two bits per primary: bits 0-2 at two thirds, bits 3-5 at one third)
// as a colour register.
DacColour six_bit_colour(uint8_t v) {
  auto level = [v](int strong, int weak) {
    return uint8_t(((v >> strong) & 1) * 0x2A + ((v >> weak) & 1) * 0x15);
  };
  return {level(2, 5), level(1, 4), level(0, 3)};
}

// Monochrome: bit 3 is the picture, bit 4 its intensity.
DacColour mono_colour(uint8_t v) {
  const uint8_t grey = uint8_t((v & 0x08 ? 0x2A : 0) + (v & 0x10 ? 0x15 : 0));
  return {grey, grey, grey};
}

// The 256-colour mode's colours: the sixteen standard colours, a grey ramp, then a colour
// wheel of 24 hues at three saturations and three brightnesses, and eight blacks.
void colour_wheel(std::array<DacColour, 256>& dac) {
  for (int i = 0; i < 16; ++i) dac[std::size_t(i)] = six_bit_colour(STANDARD_PALETTE[i]);
  constexpr uint8_t GREYS[16] = {0, 5, 8, 11, 14, 17, 20, 24, 28, 32, 36, 40, 45, 50, 56, 63};
  for (int i = 0; i < 16; ++i) dac[std::size_t(16 + i)] = {GREYS[i], GREYS[i], GREYS[i]};
  // The five levels a primary takes around the wheel, for each brightness and saturation.
  constexpr uint8_t LEVELS[9][5] = {
      {0, 16, 31, 47, 63}, {31, 39, 47, 55, 63}, {45, 49, 54, 58, 63},
      {0, 7, 14, 21, 28},  {14, 17, 21, 24, 28}, {20, 22, 24, 26, 28},
      {0, 4, 8, 12, 16},   {8, 10, 12, 14, 16},  {11, 12, 13, 15, 16},
  };
  // Blue to magenta, red, yellow, green, cyan and back: the level index of red, green, blue.
  constexpr uint8_t HUES[24][3] = {
      {0, 0, 4}, {1, 0, 4}, {2, 0, 4}, {3, 0, 4}, {4, 0, 4}, {4, 0, 3}, {4, 0, 2}, {4, 0, 1},
      {4, 0, 0}, {4, 1, 0}, {4, 2, 0}, {4, 3, 0}, {4, 4, 0}, {3, 4, 0}, {2, 4, 0}, {1, 4, 0},
      {0, 4, 0}, {0, 4, 1}, {0, 4, 2}, {0, 4, 3}, {0, 4, 4}, {0, 3, 4}, {0, 2, 4}, {0, 1, 4},
  };
  std::size_t at = 32;
  for (const auto& levels : LEVELS) {
    for (const auto& hue : HUES) dac[at++] = {levels[hue[0]], levels[hue[1]], levels[hue[2]]};
  }
  while (at < 256) dac[at++] = {0, 0, 0};
}

// The palettes of modes 4 and 5 (colours 1 to 3), dim and bright: palette 0, palette 1, and
// the one shown while the colour burst is off (mode 5).
constexpr uint8_t CGA_PALETTES[3][2][3] = {
    {{0x02, 0x04, 0x14}, {0x3A, 0x3C, 0x3E}},
    {{0x03, 0x05, 0x07}, {0x3B, 0x3D, 0x3F}},
    {{0x03, 0x04, 0x07}, {0x3B, 0x3C, 0x3F}},
};

}  // namespace

void default_colour_registers(PaletteKind kind, std::array<DacColour, 256>& dac) {
  colour_wheel(dac);
  if (kind == PaletteKind::Identity256) return;
  const bool mono = kind == PaletteKind::Mono || kind == PaletteKind::MonoGraphics;
  for (int i = 0; i < 64; ++i) {
    dac[std::size_t(i)] = mono ? mono_colour(uint8_t(i)) : six_bit_colour(uint8_t(i));
  }
}

uint8_t Vga::colour_register_of(uint8_t value) const {
  const uint8_t select = attribute_[vga::AC_COLOUR_SELECT];
  uint8_t index = attribute_[value & 15] & 0x3F;
  // Bit 7 of the mode control takes bits 4-5 from the colour select as well.
  if (attribute_[vga::AC_MODE_CONTROL] & 0x80) index = uint8_t((index & 0x0F) | (select & 3) << 4);
  return uint8_t((index | (select & 0x0C) << 4) & pel_mask_);
}

void Vga::cga_colour_select(uint8_t value) {
  cga_colour_ = value;
  const uint8_t colour = STANDARD_PALETTE[value & 15];
  switch (mode_->family) {
    case VideoFamily::Cga4: {
      attribute_[0] = colour;
      attribute_[vga::AC_OVERSCAN] = colour;
      const int palette = (cga_mode_ & 0x04) ? 2 : (value >> 5) & 1;
      for (int i = 0; i < 3; ++i) attribute_[1 + i] = CGA_PALETTES[palette][(value >> 4) & 1][i];
      break;
    }
    case VideoFamily::Cga2:
      attribute_[1] = colour;
      break;
    case VideoFamily::Text:
      if (cga_modes()) attribute_[vga::AC_OVERSCAN] = colour;
      break;
    default:
      break;
  }
}

void Vga::cga_mode_control(uint8_t value) {
  cga_mode_ = value;
  if (!cga_modes()) return;
  if (mode_->is_text()) {
    attribute_[vga::AC_MODE_CONTROL] =
        uint8_t((attribute_[vga::AC_MODE_CONTROL] & ~0x08) | (value & 0x20 ? 0x08 : 0));
  }
  if (mode_->family == VideoFamily::Cga4) cga_colour_select(cga_colour_);  // burst on or off
}

}  // namespace qz

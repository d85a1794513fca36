#include "host/display_image.h"

#include <algorithm>
#include <array>
#include <span>

#include "machine/fonts.h"
#include "machine/machine.h"

namespace qz {
namespace {

using Colours16 = std::array<uint32_t, 16>;

uint32_t colour_register_rgba(const Vga& vga, uint8_t index) {
  const DacColour c = vga.dac(index);
  auto eight_bits = [](uint8_t v) { return uint8_t((v << 2) | (v >> 4)); };
  return rgba(eight_bits(c.red), eight_bits(c.green), eight_bits(c.blue));
}

// The colours of the sixteen pixel (or text colour) values, through the palette.
Colours16 palette_colours(const Vga& vga) {
  Colours16 colours;
  for (int i = 0; i < 16; ++i) {
    colours[std::size_t(i)] = colour_register_rgba(vga, vga.colour_register_of(uint8_t(i)));
  }
  return colours;
}

void render_text(const Machine& m, DisplayImage& image) {
  const VideoMode& mode = m.video_mode_info();
  const Vga& vga = m.vga();
  const Colours16 colours = palette_colours(vga);
  // The 32 KiB of text memory; the page shown starts where the CRT controller says.
  const auto memory = m.memory().span(uint32_t(mode.segment) << 4, 0x8000);
  const uint32_t start = uint32_t(vga.display_start()) * 2;
  const bool blink = vga.blink_enabled();
  const bool mono = mode.palette == PaletteKind::Mono;
  const int h = mode.char_height;
  for (int row = 0; row < mode.rows; ++row) {
    for (int col = 0; col < mode.columns; ++col) {
      const uint32_t at = (start + uint32_t(row * mode.columns + col) * 2) & 0x7FFF;
      const uint8_t code = memory[at], attr = memory[(at + 1) & 0x7FFF];
      const uint32_t fg = colours[attr & 15];
      const uint32_t bg = colours[blink ? (attr >> 4) & 7 : attr >> 4];
      // The monochrome display underlines foreground 1 on background 0.
      const bool underline = mono && (attr & 0x77) == 0x01;
      uint32_t* cell = image.pixels.data() + std::size_t(row * h) * std::size_t(image.width) +
                       std::size_t(col * 8);
      const uint8_t* glyph = h == 16   ? fonts::GLYPHS_16[code]
                             : h == 14 ? fonts::GLYPHS_14[code]
                                       : fonts::GLYPHS_8[code];
      const uint32_t flip = fg ^ bg;
      for (int line = 0; line < h; ++line, cell += image.width) {
        uint8_t bits = glyph[h == 16 || h == 14 ? line : line & 7];
        if (underline && line == h - 1) bits = 0xFF;
        for (int x = 0; x < 8; ++x) cell[x] = bg ^ (flip & -uint32_t((bits >> (7 - x)) & 1));
      }
    }
  }
}

// The colour-graphics modes: 2 or 1 bits per pixel, odd lines from 2000h.
void render_cga(const Machine& m, DisplayImage& image) {
  const VideoMode& mode = m.video_mode_info();
  const Colours16 colours = palette_colours(m.vga());
  const auto memory = m.memory().span(uint32_t(mode.segment) << 4, 0x4000);
  const bool two_bits = mode.family == VideoFamily::Cga4;
  for (int y = 0; y < mode.height; ++y) {
    const uint8_t* line = memory.data() + (y & 1) * 0x2000 + (y >> 1) * 80;
    uint32_t* out = image.pixels.data() + std::size_t(y) * std::size_t(image.width);
    for (int b = 0; b < 80; ++b) {
      const uint8_t byte = line[b];
      if (two_bits) {
        for (int i = 0; i < 4; ++i) *out++ = colours[(byte >> (6 - 2 * i)) & 3];
      } else {
        for (int i = 0; i < 8; ++i) *out++ = colours[(byte >> (7 - i)) & 1];
      }
    }
  }
}

// Spreads the 8 bits of a plane byte to the low bit of 8 nibbles, leftmost pixel in the
// lowest nibble.
constexpr std::array<uint32_t, 256> make_nibble_spread() {
  std::array<uint32_t, 256> t{};
  for (int v = 0; v < 256; ++v) {
    uint32_t spread = 0;
    for (int i = 0; i < 8; ++i) spread |= uint32_t((v >> (7 - i)) & 1) << (4 * i);
    t[std::size_t(v)] = spread;
  }
  return t;
}
constexpr std::array<uint32_t, 256> NIBBLE_SPREAD = make_nibble_spread();

void render_planar(const Machine& m, DisplayImage& image) {
  const VideoMode& mode = m.video_mode_info();
  const Vga& vga = m.vga();
  const Colours16 palette = palette_colours(vga);
  // The planes left out by the colour plane enable read as 0.
  Colours16 colours;
  for (int v = 0; v < 16; ++v) colours[std::size_t(v)] = palette[v & vga.colour_plane_enable()];
  const std::span<const uint8_t, PLANE_SIZE> planes[4] = {vga.plane(0), vga.plane(1), vga.plane(2),
                                                          vga.plane(3)};
  const uint32_t start = vga.display_start();
  const int bytes = mode.width / 8;
  for (int y = 0; y < mode.height; ++y) {
    const uint32_t line = start + uint32_t(y) * mode.bytes_per_line;
    uint32_t* out = image.pixels.data() + std::size_t(y) * std::size_t(image.width);
    for (int b = 0; b < bytes; ++b) {
      const uint32_t at = (line + uint32_t(b)) & 0xFFFF;
      const uint32_t nibbles = NIBBLE_SPREAD[planes[0][at]] | NIBBLE_SPREAD[planes[1][at]] << 1 |
                               NIBBLE_SPREAD[planes[2][at]] << 2 |
                               NIBBLE_SPREAD[planes[3][at]] << 3;
      for (int i = 0; i < 8; ++i) *out++ = colours[(nibbles >> (4 * i)) & 15];
    }
  }
}

void render_256(const Machine& m, DisplayImage& image) {
  const Vga& vga = m.vga();
  std::array<uint32_t, 256> colours;
  for (int i = 0; i < 256; ++i) {
    colours[std::size_t(i)] = colour_register_rgba(vga, uint8_t(i & vga.pel_mask()));
  }
  const auto memory = m.memory().span(VIDEO_START, std::size_t(image.width) * image.height);
  std::transform(memory.begin(), memory.end(), image.pixels.begin(),
                 [&colours](uint8_t v) { return colours[v]; });
}

}  // namespace

uint32_t text_colour(const Machine& m, uint8_t value) {
  return colour_register_rgba(m.vga(), m.vga().colour_register_of(uint8_t(value & 15)));
}

void render_display(const Machine& m, DisplayImage& image) {
  const VideoMode& mode = m.video_mode_info();
  image.width = mode.width;
  image.height = mode.height;
  image.pixels.resize(std::size_t(image.width) * std::size_t(image.height));
  // Every family below draws each pixel; a blank screen is black.
  if (!m.vga().video_enabled() || mode.family == VideoFamily::Blank) {
    std::fill(image.pixels.begin(), image.pixels.end(), rgba(0, 0, 0));
    return;
  }
  switch (mode.family) {
    case VideoFamily::Text:
      render_text(m, image);
      break;
    case VideoFamily::Cga4:
    case VideoFamily::Cga2:
      render_cga(m, image);
      break;
    case VideoFamily::Planar:
      render_planar(m, image);
      break;
    case VideoFamily::Linear256:
      render_256(m, image);
      break;
    case VideoFamily::Blank:
      break;
  }
}

}  // namespace qz

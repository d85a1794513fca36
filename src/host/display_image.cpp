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

void render_text(const BiosVideo& video, DisplayImage& image) {
  const VideoMode& mode = video.mode_info();
  const Vga& vga = video.vga();
  const Colours16 colours = palette_colours(vga);
  // The 32 KiB of text memory; the page shown starts where the CRT controller says.
  const auto memory = video.memory().span(uint32_t(mode.segment) << 4, 0x8000);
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
        if (bits == 0) {
          // Most lines of most cells are background: filled without a test per dot.
          std::fill_n(cell, 8, bg);
          continue;
        }
        for (int x = 0; x < 8; ++x) cell[x] = bg ^ (flip & -uint32_t((bits >> (7 - x)) & 1));
      }
    }
  }
}

// The graphics modes: each line's dots as the layout stores them, in the colours of their
// values. The planar modes show the page at the adapter's start address, with the planes
// its colour plane enable leaves out read as 0; the 256-colour mode goes through the pel
// mask to the colour registers, the other modes through the palette.
void render_dots(const BiosVideo& video, DisplayImage& image) {
  const Vga& vga = video.vga();
  const VideoSurface dots = video.shown_surface();
  const PixelLayout& layout = dots.layout();
  std::array<uint32_t, 256> colours;
  if (layout.bits == 8) {
    for (int i = 0; i < 256; ++i) {
      colours[std::size_t(i)] = colour_register_rgba(vga, uint8_t(i & vga.pel_mask()));
    }
  } else {
    const Colours16 palette = palette_colours(vga);
    const uint8_t enabled = layout.planes == 4 ? vga.colour_plane_enable() : 0x0F;
    for (int i = 0; i < 256; ++i) colours[std::size_t(i)] = palette[std::size_t(i & enabled)];
  }
  std::vector<uint8_t> values(std::size_t(layout.width));
  for (int y = 0; y < layout.height; ++y) {
    dots.read_line(y, values.data());
    uint32_t* out = image.pixels.data() + std::size_t(y) * std::size_t(image.width);
    for (int x = 0; x < layout.width; ++x) out[x] = colours[values[std::size_t(x)]];
  }
}

}  // namespace

uint32_t text_colour(const BiosVideo& video, uint8_t value) {
  return colour_register_rgba(video.vga(), video.vga().colour_register_of(uint8_t(value & 15)));
}

void render_display(const BiosVideo& video, DisplayImage& image) {
  const VideoMode& mode = video.mode_info();
  image.width = mode.width;
  image.height = mode.height;
  image.pixels.resize(std::size_t(image.width) * std::size_t(image.height));
  // Text and graphics modes draw each pixel; a blank screen is black.
  if (!video.vga().video_enabled() || mode.family == VideoFamily::Blank) {
    std::fill(image.pixels.begin(), image.pixels.end(), rgba(0, 0, 0));
    return;
  }
  if (mode.is_text()) {
    render_text(video, image);
  } else {
    render_dots(video, image);
  }
}

uint32_t text_colour(const Machine& m, uint8_t value) {
  return text_colour(m.video(), value);
}

void render_display(const Machine& m, DisplayImage& image) {
  render_display(m.video(), image);
}

}  // namespace qz

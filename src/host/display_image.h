// The emulated display as a picture: the shown page of any video mode, in the colours its
// palette and colour registers give now, at the mode's own resolution. Graphics modes give
// one image pixel per screen pixel; text modes draw each cell 8 pixels wide and as high as
// the mode's character cell (80 x 25 cells make 640 x 400 pixels) with the machine's font.
//
// A still picture: blinking characters (attribute bit 7 while the adapter blinks) are shown
// in their visible phase on the background of bits 4-6; no cursor is drawn. The border
// (overscan) is not part of the picture, and a screen the colour adapter's mode register has
// turned off is black. This one function serves the PNG output and every front end.
#pragma once

#include <cstdint>
#include <vector>

namespace qz {

class BiosVideo;
class Machine;

// One pixel: red in bits 0-7, green in 8-15, blue in 16-23, alpha (always 255) in 24-31.
inline constexpr uint32_t rgba(uint8_t red, uint8_t green, uint8_t blue) {
  return uint32_t(red) | uint32_t(green) << 8 | uint32_t(blue) << 16 | 0xFF000000u;
}
inline constexpr uint8_t red_of(uint32_t pixel) {
  return uint8_t(pixel);
}
inline constexpr uint8_t green_of(uint32_t pixel) {
  return uint8_t(pixel >> 8);
}
inline constexpr uint8_t blue_of(uint32_t pixel) {
  return uint8_t(pixel >> 16);
}

struct DisplayImage {
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;  // row by row from the top, each row from the left

  uint32_t at(int x, int y) const {
    return pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)];
  }
};

// Draws the display into `image`, which takes the mode's size (its storage is reused from
// one call to the next). The dots of the graphics modes are read where their PixelLayout
// puts them.
void render_display(const BiosVideo& video, DisplayImage& image);
void render_display(const Machine& m, DisplayImage& image);  // the machine's display

// The colour that a text colour value (0-15, as in an attribute's low bits) shows now,
// through the palette and the colour registers: what the text cursor is drawn in.
uint32_t text_colour(const BiosVideo& video, uint8_t value);
uint32_t text_colour(const Machine& m, uint8_t value);

}  // namespace qz

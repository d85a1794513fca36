// Colours in a terminal: the 16 colours of the PC text screen and any RGB colour of the
// graphics modes, as exact RGB where the terminal takes 24-bit colour, else the nearest
// colour of the 256-colour palette, or of the 16 ANSI colours.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace qz {

struct Rgb {
  uint8_t r = 0, g = 0, b = 0;
  bool operator==(const Rgb&) const = default;
};

enum class ColorDepth { Ansi16, Palette256, TrueColor };

// The colour of a terminal cell: a PC colour 0-15, the terminal's own default colour, or an
// RGB value made by term_rgb().
using TermColor = uint32_t;
inline constexpr TermColor TERM_DEFAULT_COLOR = 0xFF;
inline constexpr TermColor TERM_RGB = 0x1000000;
inline constexpr TermColor term_rgb(Rgb c) {
  return TERM_RGB | TermColor(c.r) << 16 | TermColor(c.g) << 8 | TermColor(c.b);
}
inline constexpr bool is_term_rgb(TermColor c) {
  return (c & TERM_RGB) != 0;
}
inline constexpr Rgb rgb_of(TermColor c) {
  return {uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c)};
}

// The RGB value of PC colour 0-15 (black, blue, green, cyan, red, magenta, brown, light grey,
// then their bright forms).
Rgb pc_color_rgb(uint8_t pc);

// The nearest colour to `c` among entries 16-255 of the 256-colour palette (the colour cube
// and the grey ramp; entries 0-15 are left out because users restyle them).
uint8_t nearest_palette_256(Rgb c);

// The nearest colour to `c` among the 16 PC colours.
uint8_t nearest_pc_color(Rgb c);

// PC colour 0-15 as a 256-colour palette entry.
uint8_t pc_color_256(uint8_t pc);

// PC colour 0-15 as an ANSI colour 0-15 (ANSI orders red, green, blue bits the other way
// round; 8-15 are the bright forms).
uint8_t pc_color_ansi16(uint8_t pc);

// The colour depth to use: `override_value` (from QZ_COLORS: "16", "256", "truecolor") wins;
// then COLORTERM saying truecolor or 24bit; then a TERM naming 256 colours or direct colour;
// else the 16 ANSI colours.
ColorDepth detect_color_depth(std::string_view override_value, std::string_view colorterm,
                              std::string_view term);

// Appends the SGR parameters selecting `color` (a PC colour or an RGB value, not the
// default) as foreground or background, e.g. "38;5;19", "48;2;0;0;170" or "94".
void append_sgr_color(std::string& out, ColorDepth depth, TermColor color, bool background);

}  // namespace qz

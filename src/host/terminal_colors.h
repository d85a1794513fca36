// The 16 colours of the PC text screen in a terminal: exact RGB where the terminal takes
// 24-bit colour, the nearest colour of the 256-colour palette, or the 16 ANSI colours.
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

// The RGB value of PC colour 0-15 (black, blue, green, cyan, red, magenta, brown, light grey,
// then their bright forms).
Rgb pc_color_rgb(uint8_t pc);

// The nearest colour to `c` among entries 16-255 of the 256-colour palette (the colour cube
// and the grey ramp; entries 0-15 are left out because users restyle them).
uint8_t nearest_palette_256(Rgb c);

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

// Appends the SGR parameters selecting PC colour `pc` as foreground or background, e.g.
// "38;5;19", "48;2;0;0;170" or "94".
void append_sgr_color(std::string& out, ColorDepth depth, uint8_t pc, bool background);

}  // namespace qz

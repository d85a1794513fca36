#include "host/terminal_colors.h"

#include <algorithm>
#include <array>

namespace qz {
namespace {

constexpr std::array<Rgb, 16> PC_COLORS = {{
    {0x00, 0x00, 0x00},
    {0x00, 0x00, 0xAA},
    {0x00, 0xAA, 0x00},
    {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00},
    {0xAA, 0x00, 0xAA},
    {0xAA, 0x55, 0x00},
    {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55},
    {0x55, 0x55, 0xFF},
    {0x55, 0xFF, 0x55},
    {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55},
    {0xFF, 0x55, 0xFF},
    {0xFF, 0xFF, 0x55},
    {0xFF, 0xFF, 0xFF},
}};

// The six levels of each axis of the palette's colour cube (entries 16-231).
constexpr std::array<int, 6> CUBE_LEVELS = {0, 95, 135, 175, 215, 255};

constexpr Rgb grey_rgb(int step) {
  auto v = uint8_t(8 + 10 * step);
  return {v, v, v};
}

constexpr int distance(Rgb a, Rgb b) {
  int dr = a.r - b.r, dg = a.g - b.g, db = a.b - b.b;
  // Weighted for how strongly the eye sees each primary.
  return 3 * dr * dr + 4 * dg * dg + 2 * db * db;
}

// The nearest of the cube's six levels to `v` (the lower one when two are as near).
constexpr int nearest_level(int v) {
  auto gap = [v](int level) { return v > level ? v - level : level - v; };
  int best = 0;
  for (std::size_t i = 1; i < 6; ++i) {
    if (gap(CUBE_LEVELS[i]) < gap(CUBE_LEVELS[std::size_t(best)])) best = int(i);
  }
  return best;
}

// The nearest palette entry, the lowest-numbered where several are as near. The distance
// is a sum over the three primaries, so the nearest point of the colour cube is the nearest
// level of each primary; the nearest grey is the ramp step nearest to the weighted mean.
constexpr uint8_t nearest_in_palette(Rgb c) {
  const int r = nearest_level(c.r), g = nearest_level(c.g), b = nearest_level(c.b);
  const int cube = 16 + 36 * r + 6 * g + b;
  const int cube_distance =
      distance(c, {uint8_t(CUBE_LEVELS[std::size_t(r)]), uint8_t(CUBE_LEVELS[std::size_t(g)]),
                   uint8_t(CUBE_LEVELS[std::size_t(b)])});
  // Greys 232-255 are 8, 18, ..., 238.
  const int mean10 = (10 * (3 * c.r + 4 * c.g + 2 * c.b)) / 9;  // ten times the mean
  const int step = std::clamp((mean10 - 80) / 100, 0, 23);
  int grey = step, grey_distance = distance(c, grey_rgb(step));
  if (step < 23 && distance(c, grey_rgb(step + 1)) < grey_distance) {
    grey = step + 1;
    grey_distance = distance(c, grey_rgb(step + 1));
  }
  return uint8_t(grey_distance < cube_distance ? 232 + grey : cube);
}

constexpr std::array<uint8_t, 16> make_pc_to_256() {
  std::array<uint8_t, 16> t{};
  for (int i = 0; i < 16; ++i) t[i] = nearest_in_palette(PC_COLORS[i]);
  return t;
}
constexpr auto PC_TO_256 = make_pc_to_256();

bool contains(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

}  // namespace

Rgb pc_color_rgb(uint8_t pc) {
  return PC_COLORS[pc & 15];
}

uint8_t nearest_palette_256(Rgb c) {
  return nearest_in_palette(c);
}

uint8_t nearest_pc_color(Rgb c) {
  int best = 0, best_distance = distance(c, PC_COLORS[0]);
  for (int i = 1; i < 16; ++i) {
    int d = distance(c, PC_COLORS[std::size_t(i)]);
    if (d < best_distance) {
      best = i;
      best_distance = d;
    }
  }
  return uint8_t(best);
}

uint8_t pc_color_256(uint8_t pc) {
  return PC_TO_256[pc & 15];
}

uint8_t pc_color_ansi16(uint8_t pc) {
  // PC colour bits are blue 1, green 2, red 4; ANSI's are red 1, green 2, blue 4.
  uint8_t swapped = uint8_t(((pc & 1) << 2) | (pc & 2) | ((pc & 4) >> 2));
  return uint8_t(swapped | (pc & 8));
}

ColorDepth detect_color_depth(std::string_view override_value, std::string_view colorterm,
                              std::string_view term) {
  if (override_value == "16") return ColorDepth::Ansi16;
  if (override_value == "256") return ColorDepth::Palette256;
  if (override_value == "truecolor" || override_value == "24bit") return ColorDepth::TrueColor;
  if (colorterm == "truecolor" || colorterm == "24bit") return ColorDepth::TrueColor;
  if (contains(term, "direct")) return ColorDepth::TrueColor;
  if (contains(term, "256color")) return ColorDepth::Palette256;
  return ColorDepth::Ansi16;
}

void append_sgr_color(std::string& out, ColorDepth depth, TermColor color, bool background) {
  const bool rgb = is_term_rgb(color);
  const uint8_t pc = uint8_t(color & 15);
  switch (depth) {
    case ColorDepth::TrueColor: {
      Rgb c = rgb ? rgb_of(color) : pc_color_rgb(pc);
      out += background ? "48;2;" : "38;2;";
      out += std::to_string(c.r) + ';' + std::to_string(c.g) + ';' + std::to_string(c.b);
      return;
    }
    case ColorDepth::Palette256:
      out += background ? "48;5;" : "38;5;";
      out += std::to_string(rgb ? nearest_palette_256(rgb_of(color)) : pc_color_256(pc));
      return;
    case ColorDepth::Ansi16: {
      uint8_t a = pc_color_ansi16(rgb ? nearest_pc_color(rgb_of(color)) : pc);
      int base = a >= 8 ? (background ? 100 : 90) : (background ? 40 : 30);
      out += std::to_string(base + (a & 7));
      return;
    }
  }
}

}  // namespace qz

#include "host/terminal_colors.h"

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

constexpr Rgb palette_rgb(int index) {
  if (index >= 232) {
    auto v = uint8_t(8 + 10 * (index - 232));
    return {v, v, v};
  }
  int i = index - 16;
  return {uint8_t(CUBE_LEVELS[i / 36]), uint8_t(CUBE_LEVELS[i / 6 % 6]),
          uint8_t(CUBE_LEVELS[i % 6])};
}

constexpr int distance(Rgb a, Rgb b) {
  int dr = a.r - b.r, dg = a.g - b.g, db = a.b - b.b;
  // Weighted for how strongly the eye sees each primary.
  return 3 * dr * dr + 4 * dg * dg + 2 * db * db;
}

constexpr uint8_t nearest_in_palette(Rgb c) {
  int best = 16, best_distance = distance(c, palette_rgb(16));
  for (int i = 17; i < 256; ++i) {
    int d = distance(c, palette_rgb(i));
    if (d < best_distance) {
      best = i;
      best_distance = d;
    }
  }
  return uint8_t(best);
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

void append_sgr_color(std::string& out, ColorDepth depth, uint8_t pc, bool background) {
  pc &= 15;
  switch (depth) {
    case ColorDepth::TrueColor: {
      Rgb c = pc_color_rgb(pc);
      out += background ? "48;2;" : "38;2;";
      out += std::to_string(c.r) + ';' + std::to_string(c.g) + ';' + std::to_string(c.b);
      return;
    }
    case ColorDepth::Palette256:
      out += background ? "48;5;" : "38;5;";
      out += std::to_string(pc_color_256(pc));
      return;
    case ColorDepth::Ansi16: {
      uint8_t a = pc_color_ansi16(pc);
      int base = a >= 8 ? (background ? 100 : 90) : (background ? 40 : 30);
      out += std::to_string(base + (a & 7));
      return;
    }
  }
}

}  // namespace qz

/*
 * Checks the terminal colour helpers: the sixteen PC colours as RGB, as entries of the 256-colour
 * palette and as ANSI colours; the nearest-colour lookups back to both; the SGR parameter text for
 * each depth; and the depth chosen from three settings. The nearest palette entry is checked
 * against a brute-force search that builds the 6x6x6 cube and the 24-step grey ramp itself.
 */
#include "host/terminal_colors.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace qz {
namespace {

TEST(TerminalColorsTest, PcPaletteRgb) {
  EXPECT_EQ(pc_color_rgb(0), (Rgb{0, 0, 0}));
  EXPECT_EQ(pc_color_rgb(1), (Rgb{0, 0, 0xAA}));
  EXPECT_EQ(pc_color_rgb(6), (Rgb{0xAA, 0x55, 0}));  // brown, not dark yellow
  EXPECT_EQ(pc_color_rgb(7), (Rgb{0xAA, 0xAA, 0xAA}));
  EXPECT_EQ(pc_color_rgb(8), (Rgb{0x55, 0x55, 0x55}));
  EXPECT_EQ(pc_color_rgb(14), (Rgb{0xFF, 0xFF, 0x55}));
  EXPECT_EQ(pc_color_rgb(15), (Rgb{0xFF, 0xFF, 0xFF}));
}

TEST(TerminalColorsTest, PcColoursAsPaletteEntries) {
  // A cube entry is 16 + 36r + 6g + b, with r, g and b the indexes of the levels 0, 95, 135, 175,
  // 215, 255. Brown (175,95,0) has indexes 3, 1, 0, so 16 + 108 + 6 = 130. Grey 8 + 10i is entry
  // 232 + i, so grey 168 is 248.
  const uint8_t expected[16] = {
      16,   // black
      19,   // blue 0000AA -> cube (0,0,175)
      34,   // green -> (0,175,0)
      37,   // cyan -> (0,175,175)
      124,  // red -> (175,0,0)
      127,  // magenta -> (175,0,175)
      130,  // brown -> (175,95,0)
      248,  // light grey -> grey 168
      240,  // dark grey -> grey 88
      63,   // light blue 5555FF -> (95,95,255)
      83,   // light green -> (95,255,95)
      87,   // light cyan -> (95,255,255)
      203,  // light red -> (255,95,95)
      207,  // light magenta -> (255,95,255)
      227,  // yellow -> (255,255,95)
      231,  // white
  };
  for (uint8_t pc = 0; pc < 16; ++pc) {
    SCOPED_TRACE(int(pc));
    EXPECT_EQ(pc_color_256(pc), expected[pc]);
  }
}

TEST(TerminalColorsTest, NearestPaletteEntryIgnoresTheUserColours) {
  // Black and white come from the cube (16 and 231), never from entries 0-15. Grey 128 is ramp
  // step 12, 8 + 10*12, which is entry 244.
  EXPECT_EQ(nearest_palette_256({0, 0, 0}), 16);
  EXPECT_EQ(nearest_palette_256({255, 255, 255}), 231);
  EXPECT_EQ(nearest_palette_256({128, 128, 128}), 244);
}

// Every entry of 16-255 compared: the nearest, and the lowest-numbered of equally near ones.
uint8_t nearest_by_search(Rgb c) {
  static const std::vector<Rgb> entries = [] {
    std::vector<Rgb> e;
    const int levels[6] = {0, 95, 135, 175, 215, 255};
    for (int i = 0; i < 216; ++i) {
      e.push_back({uint8_t(levels[i / 36]), uint8_t(levels[i / 6 % 6]), uint8_t(levels[i % 6])});
    }
    for (int i = 0; i < 24; ++i)
      e.push_back({uint8_t(8 + 10 * i), uint8_t(8 + 10 * i), uint8_t(8 + 10 * i)});
    return e;
  }();
  // Distance weights are green 4, red 3 and blue 2. The strict less-than keeps the first of
  // equally near entries, so a tie goes to the lowest number.
  int best = 0, best_distance = 1 << 30;
  for (int i = 0; i < 240; ++i) {
    const Rgb e = entries[std::size_t(i)];
    const int dr = c.r - e.r, dg = c.g - e.g, db = c.b - e.b;
    const int d = 3 * dr * dr + 4 * dg * dg + 2 * db * db;
    if (d < best_distance) {
      best = i;
      best_distance = d;
    }
  }
  return uint8_t(16 + best);
}

TEST(TerminalColorsTest, NearestPaletteEntryIsTheNearestOfAll) {
  // Strides of 7, 5 and 9 sample 37 x 52 x 29 colours. ASSERT stops at the first mismatch and
  // prints its colour.
  for (int r = 0; r < 256; r += 7) {
    for (int g = 0; g < 256; g += 5) {
      for (int b = 0; b < 256; b += 9) {
        const Rgb c{uint8_t(r), uint8_t(g), uint8_t(b)};
        ASSERT_EQ(nearest_palette_256(c), nearest_by_search(c)) << r << "," << g << "," << b;
      }
    }
  }
  // Greys between the cube's levels.
  for (int v = 0; v < 256; ++v) {
    const Rgb c{uint8_t(v), uint8_t(v), uint8_t(v)};
    ASSERT_EQ(nearest_palette_256(c), nearest_by_search(c)) << v;
  }
}

TEST(TerminalColorsTest, NearestPcColour) {
  EXPECT_EQ(nearest_pc_color({0, 0, 0}), 0);
  EXPECT_EQ(nearest_pc_color({0xAA, 0x55, 0}), 6);
  EXPECT_EQ(nearest_pc_color({250, 250, 90}), 14);
  EXPECT_EQ(nearest_pc_color({40, 40, 200}), 1);
}

TEST(TerminalColorsTest, PcColoursAsAnsiColours) {
  // PC: black blue green cyan red magenta brown grey; ANSI: black red green yellow blue
  // magenta cyan white.
  const uint8_t expected[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
  for (uint8_t pc = 0; pc < 16; ++pc) {
    SCOPED_TRACE(int(pc));
    EXPECT_EQ(pc_color_ansi16(pc), expected[pc]);
  }
}

TEST(TerminalColorsTest, SgrParameters) {
  std::string s;
  // Dark ANSI colours use 30-37 or 40-47, bright ones 90-97 or 100-107. PC 14 is ANSI 11, so 90 +
  // 3 = 93. PC 9 as a background is ANSI 12, so 100 + 4 = 104.
  append_sgr_color(s, ColorDepth::TrueColor, 6, false);
  EXPECT_EQ(s, "38;2;170;85;0");
  s.clear();
  append_sgr_color(s, ColorDepth::TrueColor, 1, true);
  EXPECT_EQ(s, "48;2;0;0;170");
  s.clear();
  append_sgr_color(s, ColorDepth::Palette256, 1, false);
  EXPECT_EQ(s, "38;5;19");
  s.clear();
  append_sgr_color(s, ColorDepth::Ansi16, 1, false);
  EXPECT_EQ(s, "34");
  s.clear();
  append_sgr_color(s, ColorDepth::Ansi16, 14, false);
  EXPECT_EQ(s, "93");
  s.clear();
  append_sgr_color(s, ColorDepth::Ansi16, 4, true);
  EXPECT_EQ(s, "41");
  s.clear();
  append_sgr_color(s, ColorDepth::Ansi16, 9, true);
  EXPECT_EQ(s, "104");
}

TEST(TerminalColorsTest, DepthDetection) {
  // A non-empty first argument decides alone, even over truecolor and a 256color name. Otherwise
  // truecolor or 24bit in the second gives TrueColor. Failing that, a -direct name gives
  // TrueColor, a 256color name Palette256 and any other name Ansi16.
  EXPECT_EQ(detect_color_depth("", "truecolor", "xterm"), ColorDepth::TrueColor);
  EXPECT_EQ(detect_color_depth("", "24bit", "xterm"), ColorDepth::TrueColor);
  EXPECT_EQ(detect_color_depth("", "", "xterm-direct"), ColorDepth::TrueColor);
  EXPECT_EQ(detect_color_depth("", "", "xterm-256color"), ColorDepth::Palette256);
  EXPECT_EQ(detect_color_depth("", "", "tmux-256color"), ColorDepth::Palette256);
  EXPECT_EQ(detect_color_depth("", "", "xterm"), ColorDepth::Ansi16);
  EXPECT_EQ(detect_color_depth("", "", "linux"), ColorDepth::Ansi16);
  EXPECT_EQ(detect_color_depth("16", "truecolor", "xterm-256color"), ColorDepth::Ansi16);
  EXPECT_EQ(detect_color_depth("256", "", "xterm"), ColorDepth::Palette256);
  EXPECT_EQ(detect_color_depth("truecolor", "", "vt100"), ColorDepth::TrueColor);
}

}  // namespace
}  // namespace qz

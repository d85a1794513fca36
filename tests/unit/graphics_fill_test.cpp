// Flood fill and bars: the rows of packed pixels they work on, and their results checked
// against the same drawing done dot by dot through the BIOS services.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <random>
#include <vector>

#include "graphics/flood_fill.h"
#include "graphics/pixel_rows.h"
#include "graphics/video_primitives.h"
#include "graphics_support.h"

namespace qz {
namespace {

// Paints a row with alternating runs of colours a and b, short and long, starting inside
// words and on whole words, so that runs cover whole words and pairs of words, with a few
// dots of other colours; `noise` is ORed into every dot's stored bits.
void paint_runs(PixelRow& row, int width, uint8_t a, uint8_t b, int colours, std::mt19937& random,
                const std::function<uint8_t()>& noise) {
  bool first = true;
  for (int x = 0; x < width;) {
    int end = x + 1 + int(random() % (random() % 2 ? 40u : 700u));
    if (random() % 2) end = (end + 63) / 64 * 64;  // the next run starts on a whole word
    for (end = std::min(width, end); x < end; ++x) {
      const uint8_t c = random() % 50 == 0 ? uint8_t(random() % uint32_t(colours)) : first ? a : b;
      row.fill(x, x + 1, uint8_t(c | noise()));
    }
    first = !first;
  }
}

// The searches of a row against its dots read one by one, for a random range and colour.
void expect_searches_agree(const PixelRow& row, int width, uint8_t c, std::mt19937& random) {
  const int from = int(random() % uint32_t(width)),
            to = from + int(random() % uint32_t(width - from + 1));
  int other = from, same = from, start = to;
  while (other < to && row.get(other) == c) ++other;
  while (same < to && row.get(same) != c) ++same;
  while (start > 0 && row.get(start - 1) == c) --start;
  ASSERT_EQ(row.find_other(from, to, c), other) << width << " " << from << " " << to;
  ASSERT_EQ(row.find_colour(from, to, c), same) << width << " " << from << " " << to;
  ASSERT_EQ(row.run_start(to, c), start) << width << " " << to;
}

TEST(PixelRow, SearchesAgreeWithSingleDots) {
  std::mt19937 random(7);
  for (int bits : {1, 2, 8}) {
    const int width = 640 / (bits == 8 ? 2 : 1);
    std::vector<uint8_t> bytes(size_t(width * bits / 8));
    const int colours = bits == 8 ? 256 : (1 << bits);
    PixelRow row(bytes.data(), bits);
    for (int round = 0; round < 300; ++round) {
      const uint8_t a = uint8_t(random() % uint32_t(colours)),
                    b = uint8_t(random() % uint32_t(colours));
      paint_runs(row, width, a, b, colours, random, [] { return uint8_t(0); });
      expect_searches_agree(row, width, random() % 2 ? a : b, random);
    }
  }
}

TEST(PixelRow, PlanarSearchesAgreeWithSingleDots) {
  std::mt19937 random(5);
  for (const uint8_t read_planes : {uint8_t(0x0F), uint8_t(0x01)}) {
    for (const int width : {320, 640}) {
      std::vector<std::vector<uint8_t>> planes(4, std::vector<uint8_t>(size_t(width / 8)));
      PixelLayout layout;
      layout.width = width;
      layout.height = 1;
      layout.bits = 1;
      layout.lane_shift = 0;
      layout.planes = 4;
      layout.colour_mask = 0x0F;
      layout.read_mask = read_planes;
      layout.line_bytes = uint32_t(width / 8);
      PixelRow row(layout,
                   {planes[0].data(), planes[1].data(), planes[2].data(), planes[3].data()});
      for (int round = 0; round < 300; ++round) {
        // Colours that often differ in one plane only; noise in the planes that a dot's
        // colour is not read from.
        const uint8_t a = uint8_t(random() % 16);
        const uint8_t b = uint8_t(random() % 2 ? a ^ (1 << random() % 4) : random() % 16);
        paint_runs(row, width, a, b, 16, random,
                   [&] { return uint8_t(random() % 16 & ~read_planes); });
        expect_searches_agree(row, width, uint8_t((random() % 2 ? a : b) & read_planes), random);
      }
    }
  }
}

TEST(PixelRow, FillAndInvertTouchOnlyTheRange) {
  for (int bits : {1, 2, 8}) {
    const int width = 64 * 8 / bits;
    for (int from = 0; from < 20; ++from) {
      for (int to = from; to < width; to += 7) {
        std::vector<uint8_t> bytes(64, 0);
        PixelRow row(bytes.data(), bits);
        row.fill(from, to, 1);
        row.invert(from, to + 1 < width ? to + 1 : to, 1);
        for (int x = 0; x < width; ++x) {
          const int want = (x >= from && x < to) ? 0 : (x == to && to + 1 < width) ? 1 : 0;
          ASSERT_EQ(row.get(x), want) << bits << " " << from << " " << to << " " << x;
        }
      }
    }
  }
}

struct Screen {
  int width, height, colours;
};

Screen screen_of(const test::GraphicsRig& rig) {
  const int16_t mode = rig.in.screen.video_mode;
  const int colours = mode == 19                  ? 256
                      : (mode == 4 || mode == 5)  ? 4
                      : (mode == 6 || mode == 17) ? 2
                                                  : 16;
  return {rig.in.screen.screen_width_px, rig.in.screen.screen_height_px, colours};
}

// Two rigs with the same random picture: blobs of a few colours, and random bits in the
// planes a dot of the two-colour mode does not read.
void paint_random(test::GraphicsRig& a, test::GraphicsRig& b, uint32_t seed) {
  std::mt19937 random(seed);
  const Screen s = screen_of(a);
  const int palette = std::min(s.colours, 3);
  for (int p = 1; p < 4; ++p) {
    for (auto& byte : a.machine->video().vga().plane(p)) byte = uint8_t(random());
  }
  for (int y = 0; y < s.height; ++y) {
    for (int x = 0; x < s.width; ++x) {
      const uint8_t c = random() % 5 < 3 ? 0 : uint8_t(random() % palette);
      a.machine->video().write_dot(0, uint16_t(x), uint16_t(y), c);
    }
  }
  b.set_video(a.video());
}

// The fill as the definition says it: the 4-connected region of the start dot's colour,
// each of its dots written once through the BIOS.
void reference_fill(test::GraphicsRig& rig, int width, int height, int x0, int y0, int16_t colour) {
  const uint8_t target = rig.dot(x0, y0);
  if (colour == target) return;
  std::vector<uint8_t> seen(size_t(width * height), 0);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) seen[size_t(y * width + x)] = rig.dot(x, y) != target;
  }
  std::deque<std::pair<int, int>> queue{{x0, y0}};
  seen[size_t(y0 * width + x0)] = 1;
  std::vector<std::pair<int, int>> region;
  while (!queue.empty()) {
    auto [x, y] = queue.front();
    queue.pop_front();
    region.push_back({x, y});
    const int nx[4] = {x - 1, x + 1, x, x}, ny[4] = {y, y, y - 1, y + 1};
    for (int i = 0; i < 4; ++i) {
      if (nx[i] < 0 || ny[i] < 0 || nx[i] >= width || ny[i] >= height) continue;
      uint8_t& s = seen[size_t(ny[i] * width + nx[i])];
      if (s) continue;
      s = 1;
      queue.push_back({nx[i], ny[i]});
    }
  }
  for (auto [x, y] : region) write_dot(rig.machine->video(), int16_t(x), int16_t(y), colour, 1, 0);
}

// The same video memory and planes (so also the bits that a dot read does not show).
void expect_same_screen(test::GraphicsRig& a, test::GraphicsRig& b, const std::string& what) {
  const std::vector<uint8_t> left = a.video(), right = b.video();
  const auto diff = std::mismatch(left.begin(), left.end(), right.begin());
  EXPECT_EQ(diff.first, left.end()) << what << " byte " << (diff.first - left.begin());
}

TEST(FloodFill, MatchesTheRegionInEveryMode) {
  const int16_t colours[] = {2, 0x83, 4, 257, 1};
  uint32_t seed = 1;
  for (int16_t mode : {4, 5, 6, 13, 14, 15, 16, 17, 18, 19}) {
    for (int16_t colour : colours) {
      for (int round = 0; round < 1; ++round, ++seed) {
        test::GraphicsRig a(mode), b(mode);
        const Screen s = screen_of(a);
        paint_random(a, b, seed);
        const int x = int(seed * 37 % uint32_t(s.width)), y = int(seed * 11 % uint32_t(s.height));
        flood_fill(a.in, int16_t(x), int16_t(y), colour);
        reference_fill(b, s.width, s.height, x, y, colour);
        expect_same_screen(a, b,
                           "mode " + std::to_string(mode) + " colour " + std::to_string(colour));
      }
    }
  }
}

TEST(FloodFill, ThroughSingleDotsWhenTheScreenIsNotTheWholeMemory) {
  // A screen narrower than the mode's memory is filled through the dot services.
  test::GraphicsRig a(19), b(19);
  paint_random(a, b, 99);
  a.in.screen.screen_width_px = 200;
  flood_fill(a.in, 100, 100, 9);
  reference_fill(b, 200, 200, 100, 100, 9);
  expect_same_screen(a, b, "narrow");
}

TEST(FloodFill, WholeScreen) {
  test::GraphicsRig rig(19);
  rig.g("g 5,5 p 7");
  EXPECT_EQ(rig.in.graphics.fill_target, 0);
  for (int y = 0; y < 200; y += 7) {
    for (int x = 0; x < 320; x += 3) ASSERT_EQ(rig.dot(x, y), 7);
  }
}

TEST(FloodFill, StopsAtOtherColoursAndCorners) {
  test::GraphicsRig rig(4);
  // A closed box of colour 1 with a gap only at a corner.
  rig.g("c 1 g 10,10 d 30,10 d 30,30 d 10,30 d 10,10");
  rig.g("c 2 g 31,31 f 0 g 32,32 b 5,5");  // a dot touching the box's corner from outside
  rig.g("g 20,20 p 3");
  EXPECT_EQ(rig.dot(20, 20), 3);
  EXPECT_EQ(rig.dot(11, 11), 3);
  EXPECT_EQ(rig.dot(29, 29), 3);
  EXPECT_EQ(rig.dot(10, 20), 1);
  EXPECT_EQ(rig.dot(9, 20), 0);
  EXPECT_EQ(rig.dot(31, 31), 2);
  EXPECT_EQ(rig.dot(0, 0), 0);
}

TEST(FloodFill, DoesNotPassBetweenDotsTouchingAtACorner) {
  test::GraphicsRig rig(19);
  rig.g("g 0,0 c 2 b 320,200");
  rig.g("c 0 g 50,50 f 0 g 51,51 f 0");
  rig.g("g 50,50 p 5");
  EXPECT_EQ(rig.dot(50, 50), 5);
  EXPECT_EQ(rig.dot(51, 51), 0);
}

struct NoChangeCase {
  int16_t mode;
  const char* text;
};

TEST(FloodFill, ColoursThatChangeNothingEnd) {
  const NoChangeCase cases[] = {
      {19, "g 5,5 p 0"},    // the region's own colour
      {4, "g 5,5 p 4"},     // stored as 0 in a mode of four colours
      {6, "g 5,5 p 2"},     // stored as 0 in a mode of two colours
      {19, "g 5,5 p 256"},  // only the low byte reaches the BIOS
      {13, "g 5,5 p 128"},  // XOR with nothing
      {19, "g -1,5 p 3"},   // off the screen
      {19, "g 320,5 p 3"},  // off the screen
      {19, "g 5,200 p 3"},  // off the screen
  };
  for (const NoChangeCase& c : cases) {
    test::GraphicsRig rig(c.mode);
    rig.g(c.text);
    EXPECT_FALSE(rig.in.error) << c.text;
    EXPECT_EQ(rig.lit(screen_of(rig).width, screen_of(rig).height), 0) << c.text;
  }
}

// Mode 19's byte is all colour: the colours 128 to 255 fill, and bit 7 asks for no XOR.
TEST(FloodFill, Mode19FillsWithEveryColour) {
  test::GraphicsRig rig(19);
  rig.g("g 5,5 p 140");
  EXPECT_EQ(rig.dot(0, 0), 140);
  EXPECT_EQ(rig.dot(319, 199), 140);
  rig.g("g 5,5 p 255");
  EXPECT_EQ(rig.dot(160, 100), 255);
}

TEST(FloodFill, XorColourInvertsEachDotOnce) {
  test::GraphicsRig rig(4);
  rig.g("g 5,5 p 131");  // 0x83: every dot of the region XORed with 3 once
  EXPECT_EQ(rig.dot(0, 0), 3);
  EXPECT_EQ(rig.dot(319, 199), 3);
}

TEST(FloodFill, IgnoresPenSizeAndXorFlag) {
  test::GraphicsRig rig(19);
  rig.g("c 1 g 0,50 d 319,50");
  rig.g("o 1 c 1,3 g 5,5 p 6");
  EXPECT_EQ(rig.dot(5, 5), 6);
  EXPECT_EQ(rig.dot(5, 49), 6);
  EXPECT_EQ(rig.dot(5, 50), 1);
  EXPECT_EQ(rig.dot(5, 51), 0);
}

TEST(FloodFill, ComplicatedRegionsDoNotNeedAStack) {
  // A comb of thin teeth: the column-wise definition would recurse deeply here.
  test::GraphicsRig rig(17);
  for (int x = 1; x < 640; x += 2) {
    rig.machine->video().write_dot(0, uint16_t(x), uint16_t(x % 4 == 1 ? 0 : 479), 1);
    for (int y = 1; y < 479; ++y) rig.machine->video().write_dot(0, uint16_t(x), uint16_t(y), 1);
  }
  rig.g("g 0,0 p 1");
  EXPECT_EQ(rig.lit(640, 480), 640 * 480);
}

TEST(Bar, MatchesSingleDotsInEveryMode) {
  std::mt19937 random(3);
  for (int16_t mode : {4, 6, 13, 15, 17, 18, 19}) {
    for (int round = 0; round < 6; ++round) {
      test::GraphicsRig a(mode), b(mode);
      paint_random(a, b, uint32_t(round));
      const int16_t x = int16_t(int(random() % 900) - 200), y = int16_t(int(random() % 700) - 150);
      const int16_t w = int16_t(int(random() % 500) - 50), h = int16_t(int(random() % 400) - 50);
      const int16_t colour = int16_t(random() % 3 == 0 ? 0x80 | (random() % 4) : random() % 300);
      const int16_t xor_mode = random() % 2 ? XOR_DRAWING : 0;
      a.in.screen.xor_text = xor_mode;
      a.g("g " + std::to_string(x) + "," + std::to_string(y) + " c " + std::to_string(colour) +
          " b " + std::to_string(w) + "," + std::to_string(h));
      for (int i = 0; i < w; ++i) {
        for (int j = 0; j < h; ++j) {
          write_dot(b.machine->video(), int16_t(x + i), int16_t(y + j), colour, 1, xor_mode);
        }
      }
      expect_same_screen(a, b, "mode " + std::to_string(mode) + " round " + std::to_string(round));
    }
  }
}

}  // namespace
}  // namespace qz

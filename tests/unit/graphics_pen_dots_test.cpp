// The pen's dots written straight into video memory against the same drawing sent dot by
// dot through the BIOS service: lines, turtle moves and arcs of every dot size, with and
// without XOR, in colours beyond what the mode holds, over every family of video modes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>

#include "graphics/pen.h"
#include "graphics/video_primitives.h"
#include "graphics_support.h"

namespace qz {
namespace {

// The first byte in which the two rigs' video memory (A0000h to BFFFFh) or adapter planes
// differ, or -1.
long first_difference(const test::GraphicsRig& a, const test::GraphicsRig& b) {
  const auto differ = [](const uint8_t* left, const uint8_t* right, size_t n) -> long {
    if (std::memcmp(left, right, n) == 0) return -1;
    return std::mismatch(left, left + n, right).first - left;
  };
  long at =
      differ(a.machine->memory().data() + 0xA0000, b.machine->memory().data() + 0xA0000, 0x20000);
  for (int p = 0; p < 4 && at < 0; ++p) {
    at = differ(a.machine->video().vga().plane(p).data(), b.machine->video().vga().plane(p).data(),
                PLANE_SIZE);
    if (at >= 0) at += 0x20000 + p * long(PLANE_SIZE);
  }
  return at;
}

// Random bytes in all of video memory and every plane, in both rigs alike: the pixels,
// the bits no dot of the mode reads, and the pages not shown.
void fill_with_noise(test::GraphicsRig& a, test::GraphicsRig& b, uint32_t seed) {
  std::mt19937 random(seed);
  std::vector<uint8_t> bytes = a.video();
  for (auto& byte : bytes) byte = uint8_t(random());
  a.set_video(bytes);
  b.set_video(bytes);
}

// A random G: text: pen colour and size, the XOR flag, a starting point and one drawing
// sub-command.
std::string random_drawing(std::mt19937& random, int width, int height) {
  const auto pick = [&](int lo, int hi) { return lo + int(random() % uint32_t(hi - lo + 1)); };
  const auto inside_or_near = [&](int size) { return pick(-40, size + 40); };
  static const int SIZES[] = {0, 1, 1, 2, 2, 3, 3, 4, 7, -1, 256, 258};
  static const int COLOURS[] = {0,   1,   2,   3,   4,   5,   15,  16, 17,
                                127, 128, 129, 131, 143, 255, 256, 300};
  const int colour = random() % 3 == 0 ? pick(0, 400) : COLOURS[random() % std::size(COLOURS)];
  std::string text = "c " + std::to_string(colour) + "," +
                     std::to_string(SIZES[random() % std::size(SIZES)]) + " o " +
                     std::to_string(random() % 2);
  const auto point = [&](int x, int y) { return std::to_string(x) + "," + std::to_string(y); };
  const int x = inside_or_near(width), y = inside_or_near(height);
  text += " g " + point(x, y);
  switch (random() % 15) {
    case 0:  // a short line
      return text + " d " + point(x + pick(-4, 4), y + pick(-4, 4));
    case 1:  // across the screen and over its edges
      return text + " d " + point(inside_or_near(width), inside_or_near(height));
    case 2:  // from far off the screen
      return text + " g " + point(pick(-3000, 3000), pick(-3000, 3000)) + " d " +
             point(inside_or_near(width), inside_or_near(height));
    case 3:  // along a row, possibly far past the edges
      return text + " d " + point(pick(-700, width + 700), y);
    case 4:  // along a column
      return text + " d " + point(x, pick(-500, height + 500));
    case 5:  // turtle moves, wrapping around the edges
      return text + " h " + std::to_string(pick(0, 359)) + " x " + std::to_string(pick(1, 5)) +
             " y " + std::to_string(pick(1, 5)) + " f " + std::to_string(pick(-2, 300));
    case 6:  // an arc
      return text + " a " + std::to_string(pick(1, 150)) + "," + std::to_string(pick(-400, 400));
    case 7:  // several lines from point to point
      return text + " d " + point(inside_or_near(width), inside_or_near(height)) + " d " +
             point(inside_or_near(width), inside_or_near(height)) + " d " +
             point(x, inside_or_near(height));
    default:  // a line that stays on the screen
      return text + " d " + point(pick(0, width - 1), pick(0, height - 1));
  }
}

struct DotsCase {
  const char* name;
  int16_t mode;
  int screen_width = 0;  // not 0: a screen narrower than the mode's
};

const DotsCase DOTS_CASES[] = {
    {"Mode4", 4},
    {"Mode5", 5},
    {"Mode6", 6},
    {"Mode13", 13},
    {"Mode14", 14},
    {"Mode15", 15},
    {"Mode16", 16},
    {"Mode17", 17},
    {"Mode18", 18},
    {"Mode19", 19},
    {"Mode19NarrowScreen", 19, 200},
};

class PenDotsTest : public ::testing::TestWithParam<DotsCase> {};

TEST_P(PenDotsTest, SameBytesAsTheDotService) {
  const DotsCase& c = GetParam();
  test::GraphicsRig direct(c.mode), bios(c.mode);
  bios.in.graphics.direct_dots = false;
  if (c.screen_width != 0)
    direct.in.screen.screen_width_px = bios.in.screen.screen_width_px = int16_t(c.screen_width);
  fill_with_noise(direct, bios, uint32_t(c.mode));
  std::mt19937 random(uint32_t(c.mode) * 7 + uint32_t(c.screen_width));
  const int width = direct.in.screen.screen_width_px, height = direct.in.screen.screen_height_px;
  for (int i = 0; i < 600; ++i) {
    const std::string text = random_drawing(random, width, height);
    direct.g(text);
    bios.g(text);
    ASSERT_EQ(first_difference(direct, bios), -1) << text;
    const GraphicsState &d = direct.in.graphics, &b = bios.in.graphics;
    ASSERT_EQ(d.pen_x, b.pen_x) << text;
    ASSERT_EQ(d.pen_y, b.pen_y) << text;
    ASSERT_EQ(d.frac_x, b.frac_x) << text;
    ASSERT_EQ(d.frac_y, b.frac_y) << text;
    ASSERT_EQ(d.heading, b.heading) << text;
  }
}

INSTANTIATE_TEST_SUITE_P(Graphics, PenDotsTest, ::testing::ValuesIn(DOTS_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PenDots, DisplayLearnsOfDirectDots) {
  test::GraphicsRig rig(18);
  uint64_t before = rig.machine->video().version();
  rig.g("c 9 g -50,10 d 100,10");  // starts off the screen
  EXPECT_GT(rig.machine->video().version(), before);
  before = rig.machine->video().version();
  rig.g("c 9 g 10,10 d 300,200");
  EXPECT_GT(rig.machine->video().version(), before);
  before = rig.machine->video().version();
  rig.g("c 9,3 r 45 f 100");
  EXPECT_GT(rig.machine->video().version(), before);
}

}  // namespace
}  // namespace qz

// The pen of G:: turtle arithmetic, turns, lines, bars, arcs, dot sizes and repeat groups.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>

#include "graphics/pen.h"
#include "graphics/video_primitives.h"
#include "graphics_support.h"

namespace qz {
namespace {

// One drawing from a fresh rig of the given mode, and the pen state it must leave: position in
// pixels, the two remainders and the heading in degrees.
struct PenCase {
  const char* name;
  int16_t mode;
  const char* text;
  int16_t x, y, frac_x, frac_y, heading;
};

// The pen starts at 160,100 with both remainders 2000 and heading 0. Forty units move ten pixels,
// so four units make a pixel; ten units move two and a half, leaving y 98 and frac_y 0. Moves past
// an edge come in at the other edge. A diagonal target is clipped to the screen, while places and
// straight lines are not. A nested group's count replaces the outer one, so *2(*3(f 4)) moves
// three pixels, not six.
const PenCase PEN_CASES[] = {
    {"ForwardFortyIsTenPixelsUp", 19, "f 40", 160, 90, 2000, 2000, 0},
    {"ForwardZeroStays", 19, "f 0", 160, 100, 2000, 2000, 0},
    {"ForwardNegativeStays", 19, "f -3", 160, 100, 2000, 2000, 0},
    {"FourUnitsRightArePixel", 19, "r 90 f 4", 161, 100, 2000, 2000, 90},
    {"StepsOfFourMakeWholePixels", 19, "x 4 y 4 r 90 f 1", 161, 100, 2000, 2000, 90},
    {"OddUnitsLeaveARemainder", 19, "f 10", 160, 98, 2000, 0, 0},
    {"HeadingIsReduced", 19, "h 725", 160, 100, 2000, 2000, 5},
    {"LeftFromZero", 19, "l 10", 160, 100, 2000, 2000, 350},
    {"NegativeHeading", 19, "h -725", 160, 100, 2000, 2000, 355},
    {"WrapsRightToLeft", 19, "g 319,50 r 90 f 4", 0, 50, 2000, 2000, 90},
    {"WrapsTopToBottom", 19, "g 5,0 f 4", 5, 199, 2000, 2000, 0},
    {"WrapsWideScreen", 6, "g 639,50 r 90 f 4", 0, 50, 2000, 2000, 90},
    {"PlaceResetsRemainders", 19, "f 10 g 7,8", 7, 8, 2000, 2000, 0},
    {"PlaceIsNotClipped", 19, "g -40,900", -40, 900, 2000, 2000, 0},
    {"DiagonalTargetIsClipped", 4, "g 10,10 d 1000,50", 319, 50, 2000, 2000, 0},
    {"DiagonalTargetClippedBelowZero", 19, "g 10,10 d -5,-7", 0, 0, 2000, 2000, 0},
    {"VerticalLineIsNotClipped", 4, "g 10,10 d 10,500", 10, 500, 2000, 2000, 0},
    {"HorizontalLineIsNotClipped", 4, "g 10,10 d -20,10", -20, 10, 2000, 2000, 0},
    {"BarMovesThePen", 19, "b 10,5", 170, 105, 2000, 2000, 0},
    {"EmptyBarMovesDownOnly", 19, "b 0,5", 160, 105, 2000, 2000, 0},
    {"NegativeWidthMovesDownOnly", 19, "b -3,-5", 160, 95, 2000, 2000, 0},
    {"FullArcComesBack", 19, "a 100,360", 160, 100, 2000, 2000, 0},
    {"SmallArcTurnsNineMore", 19, "a 100,4", 160, 100, 2000, 2000, 13},
    {"ArcOfNinety", 19, "a 40,90", 160, 100, 2000, 2000, 90},
    {"NegativeArcDrawsTwoHalfChords", 19, "a 40,-90", 160, 100, 2000, 2000, 9},
    {"InnerGroupReplacesOuter", 19, "*2(*3(f 4))", 160, 97, 2000, 2000, 0},
    {"GroupWithoutStartOnlyCounts", 19, "f 4) f 4", 160, 98, 2000, 2000, 0},
    {"SeparatorsAndNone", 19, "r90;f4 ; f4f4", 163, 100, 2000, 2000, 90},
    {"TriangleComesBackToHeading", 19, "*3(f 40 r 120)", 160, 100, 2000, 2000, 0},
};

class PenTest : public ::testing::TestWithParam<PenCase> {};

// Every case must also finish without an error.
TEST_P(PenTest, EndsWhereExpected) {
  const PenCase& c = GetParam();
  test::GraphicsRig rig(c.mode);
  rig.g(c.text);
  const GraphicsState& g = rig.in.graphics;
  EXPECT_FALSE(rig.in.error);
  EXPECT_EQ(g.pen_x, c.x);
  EXPECT_EQ(g.pen_y, c.y);
  EXPECT_EQ(g.frac_x, c.frac_x);
  EXPECT_EQ(g.frac_y, c.frac_y);
  EXPECT_EQ(g.heading, c.heading);
}

INSTANTIATE_TEST_SUITE_P(Graphics, PenTest, ::testing::ValuesIn(PEN_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

// Sines are scaled by 1000, and the table entries match whole degrees. Each quadrant gives the
// same size with the sign of the sine, and 449 counts as 89 degrees.
TEST(Pen, SineTableAndQuadrants) {
  EXPECT_EQ(SINE_TABLE[1], 18);
  EXPECT_EQ(SINE_TABLE[28], 470);
  EXPECT_EQ(sine_of(0), 0);
  EXPECT_EQ(sine_of(30), 500);
  EXPECT_EQ(sine_of(150), 500);
  EXPECT_EQ(sine_of(210), -500);
  EXPECT_EQ(sine_of(330), -500);
  EXPECT_EQ(sine_of(449), 1000);
  EXPECT_EQ(sine_of(270), -1000);
}

struct DotCase {
  const char* text;
  int dots;
};

// These are the dots lit by one pen dot of each size. Sizes 0 and 256 draw nothing, 1 draws a
// single dot, 2 a 2-by-2 block, and 3, 7 and -1 each a 3-by-3 block.
TEST(Pen, DotSizes) {
  const DotCase cases[] = {{"c 2,0 f 0", 0}, {"c 2,256 f 0", 0}, {"c 2,1 f 0", 1}, {"c 2,2 f 0", 4},
                           {"c 2,3 f 0", 9}, {"c 2,7 f 0", 9},   {"c 2,-1 f 0", 9}};
  for (const DotCase& c : cases) {
    test::GraphicsRig rig(19);
    rig.g(c.text);
    EXPECT_EQ(rig.lit(320, 200), c.dots) << c.text;
  }
}

TEST(Pen, TwoByTwoBlockIsRightAndBelow) {
  test::GraphicsRig rig(19);
  rig.g("g 50,60 c 9,2 f 0");
  EXPECT_EQ(rig.dot(50, 60), 9);
  EXPECT_EQ(rig.dot(51, 60), 9);
  EXPECT_EQ(rig.dot(50, 61), 9);
  EXPECT_EQ(rig.dot(51, 61), 9);
}

// The top 100 rows are colour 1 and the rest 0, so the 3-by-3 block at 20,99 crosses that border.
// XOR with 3 turns 1 into 2 and 0 into 3, and the same block drawn again must restore both.
TEST(Pen, XorBlockTwiceLeavesTheScreen) {
  test::GraphicsRig rig(4);
  rig.g("g 0,0 c 1 b 320,100");
  rig.g("o 1 g 20,99 c 3,3 f 0");
  EXPECT_EQ(rig.dot(20, 99), 2);
  EXPECT_EQ(rig.dot(20, 100), 3);
  rig.g("g 20,99 f 0 o 0");
  for (int y = 97; y <= 101; ++y) {
    for (int x = 18; x <= 22; ++x) EXPECT_EQ(rig.dot(x, y), y < 100 ? 1 : 0) << x << "," << y;
  }
}

TEST(Pen, ColourWithoutSizeKeepsTheSize) {
  test::GraphicsRig rig(19);
  rig.g("c 5,0 f 40");
  EXPECT_EQ(rig.lit(320, 200), 0);
  EXPECT_EQ(rig.in.graphics.pen_y, 90);
  rig.g("c 6 f 4");
  EXPECT_EQ(rig.lit(320, 200), 0);
  // The size-0 move left the pen at 89 without drawing, so this one-pixel move lights 89 and 88.
  rig.g("c 6,1 f 4");
  EXPECT_EQ(rig.lit(320, 200), 2);
  EXPECT_EQ(rig.dot(160, 88), 6);
}

// Ten pixels up from 100 pass through eleven points, from 90 to 100 inclusive.
TEST(Pen, TurtleDrawsEveryPointItPasses) {
  test::GraphicsRig rig(19);
  rig.g("c 4 f 40");
  EXPECT_EQ(rig.lit(320, 200), 11);
  for (int y = 90; y <= 100; ++y) EXPECT_EQ(rig.dot(160, y), 4);
}

// With XOR, a point drawn twice would vanish. So 11 dots for 10..20 and 6 for 5..0 show that each
// point is drawn once, and redrawing both lines clears them all.
TEST(Pen, StraightXorLinesShowEveryPoint) {
  test::GraphicsRig rig(19);
  rig.g("o 1 c 3 g 10,10 d 20,10 g 30,5 d 30,0");
  EXPECT_EQ(rig.lit(320, 200), 11 + 6);
  EXPECT_EQ(rig.dot(10, 10), 3);
  EXPECT_EQ(rig.dot(30, 0), 3);
  rig.g("g 10,10 d 20,10 g 30,5 d 30,0");
  EXPECT_EQ(rig.lit(320, 200), 0);
}

// In mode 19 the whole byte is the colour: the pen, lines and bars draw colours 128 to 255,
// and XOR comes from the XOR flag alone, with the whole byte.
TEST(Pen, Mode19DrawsEveryColour) {
  test::GraphicsRig rig(19);
  rig.g("c 140 g 10,10 f 0");
  EXPECT_EQ(rig.dot(10, 10), 140);
  // Size 2 puts 200 at 21,21, and the 5-by-5 bar from 50,50 reaches 54,54.
  rig.g("c 200,2 g 20,20 f 0 c 255,1 g 30,30 d 40,30 g 50,50 b 5,5");
  EXPECT_EQ(rig.dot(21, 21), 200);
  EXPECT_EQ(rig.dot(40, 30), 255);
  EXPECT_EQ(rig.dot(54, 54), 255);
  // The 2-by-2 XOR bar covers 50..51 only, so 52,52 keeps 255.
  rig.g("o 1 c 129,1 g 10,10 f 0 g 30,30 d 35,30 g 50,50 b 2,2");
  EXPECT_EQ(rig.dot(10, 10), 140 ^ 129);
  EXPECT_EQ(rig.dot(35, 30), 255 ^ 129);
  EXPECT_EQ(rig.dot(51, 51), 255 ^ 129);
  EXPECT_EQ(rig.dot(52, 52), 255);
  // A colour of 16 bits reaches the screen as its low byte.
  rig.g("o 0 c 300 g 60,60 f 0");
  EXPECT_EQ(rig.dot(60, 60), 300 & 0xFF);
}

TEST(Pen, DiagonalLineIsConnectedFromStartToEnd) {
  test::GraphicsRig rig(19);
  rig.g("c 1 g 5,7 d 105,57");
  EXPECT_EQ(rig.dot(5, 7), 1);
  EXPECT_EQ(rig.dot(105, 57), 1);
  // One dot in every column, each touching the one before.
  int last_y = 7;
  // found is the lowest lit dot of the column, which may hold more than one. It must be level with
  // the previous one or one row below it.
  for (int x = 6; x <= 105; ++x) {
    int found = -1;
    for (int y = 0; y < 200; ++y) {
      if (rig.dot(x, y) == 1) found = y;
    }
    ASSERT_GE(found, last_y) << x;
    ASSERT_LE(found, last_y + 1) << x;
    last_y = found;
  }
}

// The start is about 32000 pixels off on each axis; the line must still end, with the pen on its
// target.
TEST(Pen, LineFromFarOffTheScreenEnds) {
  test::GraphicsRig rig(19);
  rig.g("g -32000,-31000 d 100,100");
  EXPECT_EQ(rig.in.graphics.pen_x, 100);
  EXPECT_EQ(rig.in.graphics.pen_y, 100);
}

// Ten columns, 160..169, of five rows each give 50 dots.
TEST(Pen, BarFillsColumnsOfDots) {
  test::GraphicsRig rig(19);
  rig.g("c 7 b 10,5");
  EXPECT_EQ(rig.lit(320, 200), 50);
  EXPECT_EQ(rig.dot(160, 100), 7);
  EXPECT_EQ(rig.dot(169, 104), 7);
  EXPECT_EQ(rig.dot(170, 104), 0);
  // A bar of width 0 adds no dots.
  rig.g("g 0,0 b 0,5");
  EXPECT_EQ(rig.lit(320, 200), 50);
}

// Size 3 would give 3-by-3 blocks, but the bar's 2-by-2 area lights just 4 dots.
TEST(Pen, BarUsesSingleDotsWhateverTheSize) {
  test::GraphicsRig rig(19);
  rig.g("c 7,3 b 2,2");
  EXPECT_EQ(rig.lit(320, 200), 4);
}

TEST(Pen, ArcLiesOnItsCircle) {
  test::GraphicsRig rig(19);
  rig.g("c 2 a 100,360");  // radius 100 units: 25 pixels
  EXPECT_EQ(rig.dot(160, 75), 2);
  int dots = 0;
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      if (rig.dot(x, y) == 0) continue;
      ++dots;
      const double r = std::hypot(x - 160, y - 100);
      EXPECT_GT(r, 22.0) << x << "," << y;
      EXPECT_LT(r, 26.5) << x << "," << y;
    }
  }
  EXPECT_GT(dots, 140);
}

TEST(Pen, ClearScreenClearsEveryRow) {
  test::GraphicsRig rig(19);
  rig.g("g 0,0 c 5 b 320,200");
  rig.g("e");
  EXPECT_EQ(rig.lit(320, 200), 0);
}

// Time is checked against the start, so a negative wait must add nothing.
TEST(Pen, WaitTakesDelayUnits) {
  test::GraphicsRig rig(19);
  const uint64_t before = rig.machine->clock().now_micros();
  rig.g("w 10");
  EXPECT_EQ(rig.machine->clock().now_micros() - before, 10 * DELAY_UNIT_MICROS);
  rig.g("w -4");
  EXPECT_EQ(rig.machine->clock().now_micros() - before, 10 * DELAY_UNIT_MICROS);
}

// Any nonzero value sets the flag to 0x80.
TEST(Pen, XorSubCommandSetsTheScreenFlag) {
  test::GraphicsRig rig(19);
  rig.g("o 5");
  EXPECT_EQ(rig.in.screen.xor_text, 0x80);
  rig.g("o 0");
  EXPECT_EQ(rig.in.screen.xor_text, 0);
}

struct ErrorCase {
  int16_t mode;
  const char* text;
  bool error;
};

// Text modes 0 and 3 fail even with no text. Unknown letters, an unclosed group and a space before
// the comma also fail, while upper-case letters are accepted.
TEST(Pen, Errors) {
  const ErrorCase cases[] = {{0, "", true},       {3, "f 1", true},   {19, "", false},
                             {19, "f 1 q", true}, {19, "*3 (", true}, {19, "F 4 R 90", false},
                             {19, "c 2 ,3", true}};
  for (const ErrorCase& c : cases) {
    test::GraphicsRig rig(c.mode);
    rig.g(c.text);
    EXPECT_EQ(rig.in.error, c.error) << c.mode << " " << c.text;
  }
}

// The first f 4 moves the pen to 99 before the error, and nothing after the error runs.
TEST(Pen, SyntaxErrorStopsTheRest) {
  test::GraphicsRig rig(19);
  rig.g("f 4 ? f 4");
  EXPECT_TRUE(rig.in.error);
  EXPECT_EQ(rig.in.graphics.pen_y, 99);
}

// In text mode 3 even the place command is skipped, so pen_x keeps its starting 160.
TEST(Pen, ModeErrorDrawsNothing) {
  test::GraphicsRig rig(3);
  rig.g("g 0,0 f 40");
  EXPECT_EQ(rig.in.graphics.pen_x, 160);
}

}  // namespace
}  // namespace qz

namespace qz {
namespace {

// A diagonal line pass by pass as defined, with XOR dots so that a point drawn twice shows.
void reference_line(test::GraphicsRig& rig, int16_t x, int16_t y, int16_t tx, int16_t ty) {
  BiosVideo& video = rig.machine->video();
  const int width = rig.in.screen.screen_width_px, height = rig.in.screen.screen_height_px;
  // fx and fy are remainders out of 639, started at 320. The start point is drawn as given, and
  // only the target is clamped to the screen.
  int16_t fx = 320, fy = 320, lx = x, ly = y;
  write_dot(video, x, y, 1, 1, XOR_DRAWING);
  tx = int16_t(std::clamp<int>(tx, 0, width - 1));
  ty = int16_t(std::clamp<int>(ty, 0, height - 1));
  const int16_t dx = int16_t(tx - x), dy = int16_t(ty - y);
  // Each pass adds the full distance to the remainder and moves one pixel when it reaches 639 or
  // falls below 0. With dx 100 from 320, the remainder reads 420, 520, 620, then 720 becomes 81
  // and x steps: about one step in 6.4 passes.
  const auto step = [](int16_t& p, int16_t& f, int16_t d) {
    f = int16_t(f + d);
    if (f >= 639) f = int16_t(f - 639), ++p;
    if (f < 0) f = int16_t(f + 639), --p;
  };
  // An axis that has reached its target stops stepping while the other goes on.
  while (x != tx || y != ty) {
    if (x != tx) step(x, fx, dx);
    if (y != ty) step(y, fy, dy);
    // Passes that do not move write nothing, so each point is XORed once. A point the pen drew
    // twice would show here as a missing dot.
    if (x != lx || y != ly) {
      write_dot(video, x, y, 1, 1, XOR_DRAWING);
      lx = x, ly = y;
    }
  }
}

// Lines start well off the screen and end past its edges. Both rigs keep all 300 lines, and the
// whole video memory is compared after each one, so a difference is caught at the line that made
// it.
TEST(Pen, DiagonalLinesDrawWhatThePassesDraw) {
  std::mt19937 random(11);
  for (int16_t mode : {4, 19, 6, 13, 17, 18}) {
    test::GraphicsRig a(mode), b(mode);
    for (int i = 0; i < 300; ++i) {
      const int16_t x = int16_t(int(random() % 1000) - 200), y = int16_t(int(random() % 600) - 200);
      const int16_t tx = int16_t(int(random() % 900) - 100),
                    ty = int16_t(int(random() % 500) - 100);
      // Straight lines are left out; only diagonals are checked.
      if (x == tx || y == ty) continue;
      a.g("o 1 c 1,1 g " + std::to_string(x) + "," + std::to_string(y) + " d " +
          std::to_string(tx) + "," + std::to_string(ty));
      reference_line(b, x, y, tx, ty);
      ASSERT_EQ(a.video(), b.video()) << mode << ": " << x << "," << y << " to " << tx << "," << ty;
    }
  }
}

}  // namespace
}  // namespace qz

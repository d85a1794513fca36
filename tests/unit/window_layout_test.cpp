// Where the display picture goes in the window: whole multiples when they make the 4:3
// screen and fit, the largest 4:3 rectangle otherwise; the first window size; the cursor.
#include "host/window_layout.h"

#include <gtest/gtest.h>

namespace qz {
namespace {

// Each row gives the drawing area and picture size, then the expected rectangle; a scale of 0 on
// both axes means no whole multiple fits and the picture fills the largest 4:3 rectangle instead,
// as in 1920x1080 with 320x200: 1440x1080 at x = (1920 - 1440) / 2 = 240.
TEST(WindowLayout, PictureInTheWindowAsTable) {
  struct Case {
    const char* name;
    int area_w, area_h, image_w, image_h;
    ViewRect expected;
  };
  // Offsets round down: 640x200 in 1000x700 gets 700 high and 933 wide, so x = (1000 - 933) / 2 =
  // 33, and a 100x75 picture in 100x100 sits at y = 12.
  const Case cases[] = {
      {"640x480 at its own size", 640, 480, 640, 480, {0, 0, 640, 480, 1, 1}},
      {"640x480 doubled", 1280, 960, 640, 480, {0, 0, 1280, 960, 2, 2}},
      {"640x480 centred, whole pixels", 1000, 800, 640, 480, {180, 160, 640, 480, 1, 1}},
      {"640x480 on a wide screen", 1920, 1080, 640, 480, {320, 60, 1280, 960, 2, 2}},
      {"320x200 at 5 across, 6 down", 1600, 1200, 320, 200, {0, 0, 1600, 1200, 5, 6}},
      {"320x200 too small for whole pixels", 1920, 1080, 320, 200, {240, 0, 1440, 1080, 0, 0}},
      {"40-column text at 5 across, 3 down", 1601, 1201, 320, 400, {0, 0, 1600, 1200, 5, 3}},
      {"80-column text filling 4:3", 640, 480, 640, 400, {0, 0, 640, 480, 0, 0}},
      {"80-column text in a tall window", 800, 800, 640, 400, {0, 100, 800, 600, 0, 0}},
      {"640x350 in 4:3", 1280, 960, 640, 350, {0, 0, 1280, 960, 0, 0}},
      {"640x200 in a wide window", 1000, 700, 640, 200, {33, 0, 933, 700, 0, 0}},
      {"a window smaller than the picture", 100, 100, 640, 480, {0, 12, 100, 75, 0, 0}},
      {"no drawing area", 0, 0, 640, 480, {}},
  };
  // SCOPED_TRACE puts the case name on any failure, because every row runs through the same six
  // checks.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ViewRect r = fit_display(c.area_w, c.area_h, c.image_w, c.image_h);
    EXPECT_EQ(r.x, c.expected.x);
    EXPECT_EQ(r.y, c.expected.y);
    EXPECT_EQ(r.w, c.expected.w);
    EXPECT_EQ(r.h, c.expected.h);
    EXPECT_EQ(r.scale_x, c.expected.scale_x);
    EXPECT_EQ(r.scale_y, c.expected.scale_y);
  }
}

TEST(WindowLayout, WholeMultiplesBeforeSmoothing) {
  struct Case {
    ViewRect view;
    int image_w, image_h;
    int x, y;
  };
  // The multiples round down on each axis: 1440x1080 over 320x200 is 4.5 by 5.4, giving 4 by 5,
  // and a view smaller than the picture still gives 1.
  const Case cases[] = {
      {{0, 0, 1280, 960, 2, 2}, 640, 480, 2, 2},  // already whole multiples
      {{0, 0, 1280, 960, 0, 0}, 640, 400, 2, 2},  // 2 x 2.4: up to 2 x 2
      {{240, 0, 1440, 1080, 0, 0}, 320, 200, 4, 5},
      {{0, 12, 100, 75, 0, 0}, 640, 480, 1, 1},  // smaller than the picture
  };
  for (const Case& c : cases) {
    const PreScale p = pre_scale(c.view, c.image_w, c.image_h);
    EXPECT_EQ(p.x, c.x);
    EXPECT_EQ(p.y, c.y);
  }
}

TEST(WindowLayout, FirstWindowSizeIsAWholeMultipleOf640x480) {
  struct Case {
    int max_w, max_h, w, h;
  };
  // In each row the window is the largest whole multiple of 640x480 that fits both limits, and
  // never smaller than 640x480: 1728x972 gives min(2, 2) = 2, so 1280x960, and 500x400 still gives
  // 640x480.
  const Case cases[] = {
      {921, 691, 640, 480}, {1728, 972, 1280, 960}, {3456, 1944, 2560, 1920}, {500, 400, 640, 480}};
  for (const Case& c : cases) {
    const WindowSize s = initial_window_size(c.max_w, c.max_h);
    EXPECT_EQ(s.w, c.w);
    EXPECT_EQ(s.h, c.h);
  }
}

TEST(WindowLayout, CursorLinesFromTheBiosShape) {
  struct Case {
    const char* name;
    int start, end, cell, first, last;
  };
  // Shapes drawn for an 8-line cell are stretched to the 16-line cell, so 6-7 becomes 12-14, and
  // an end past the cell stops at its last line, 15.
  const Case cases[] = {
      {"underline of the 8-line cell in a 16-line cell", 6, 7, 16, 12, 14},
      {"half block", 4, 7, 16, 8, 14},
      {"block (end line 8)", 0, 8, 16, 0, 15},
      {"lines of the 16-line cell itself", 13, 14, 16, 13, 14},
      {"8-line cell", 6, 7, 8, 6, 7},
      {"end past the cell", 0, 31, 16, 0, 15},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CursorLines lines = cursor_lines(c.start, c.end, c.cell);
    EXPECT_TRUE(lines.visible());
    EXPECT_EQ(lines.first, c.first);
    EXPECT_EQ(lines.last, c.last);
  }
  EXPECT_FALSE(cursor_lines(0x26, 7, 16).visible());  // bit 5 hides it
  EXPECT_FALSE(cursor_lines(9, 0, 16).visible());     // start after end
}

}  // namespace
}  // namespace qz

// The graphics modes in a terminal: shrinking the picture so that thin lines stay, where it
// goes in the window, the half-block cells and their colours, and what is sent again.
#include "host/terminal_picture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/picture_sampling.h"
#include "machine/machine.h"

namespace qz {
namespace {

constexpr uint32_t BLACK = rgba(0, 0, 0);
constexpr uint32_t WHITE = rgba(0xFF, 0xFF, 0xFF);
constexpr uint32_t RED = rgba(0xAA, 0, 0);
constexpr uint32_t BLUE = rgba(0, 0, 0xAA);
constexpr uint32_t YELLOW = rgba(0xFF, 0xFF, 0x55);

uint32_t colour_of(char c) {
  switch (c) {
    case 'W':
      return WHITE;
    case 'R':
      return RED;
    case 'B':
      return BLUE;
    case 'Y':
      return YELLOW;
    default:
      return BLACK;
  }
}
char letter_of(uint32_t pixel) {
  for (char c : std::string("WRBY.")) {
    if (colour_of(c) == pixel) return c;
  }
  return '?';
}

// A picture written as rows of letters: . black, W white, R red, B blue, Y yellow.
DisplayImage picture(const std::vector<std::string>& rows) {
  DisplayImage image;
  image.height = int(rows.size());
  image.width = int(rows[0].size());
  for (const std::string& row : rows) {
    for (char c : row) image.pixels.push_back(colour_of(c));
  }
  return image;
}
std::vector<std::string> letters(const DisplayImage& image) {
  std::vector<std::string> rows;
  for (int y = 0; y < image.height; ++y) {
    std::string row;
    for (int x = 0; x < image.width; ++x) row += letter_of(image.at(x, y));
    rows.push_back(row);
  }
  return rows;
}

// A picture of `width` x `height` in `background` with some pixels set.
struct Dot {
  int x, y;
  char colour;
};
DisplayImage canvas(int width, int height, char background, const std::vector<Dot>& dots) {
  std::vector<std::string> rows(std::size_t(height), std::string(std::size_t(width), background));
  for (const Dot& d : dots) rows[std::size_t(d.y)][std::size_t(d.x)] = d.colour;
  return picture(rows);
}
std::vector<Dot> line(int x0, int y0, int x1, int y1, char colour) {
  std::vector<Dot> dots;
  for (int y = y0; y <= y1; ++y) {
    for (int x = x0; x <= x1; ++x) dots.push_back({x, y, colour});
  }
  return dots;
}
std::vector<Dot> operator+(std::vector<Dot> a, const std::vector<Dot>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

struct SampleCase {
  const char* name;
  DisplayImage in;
  int width, height;
  std::vector<std::string> expected;
};

TEST(PictureSamplerTest, ShrinksKeepingThinLinesAndFields) {
  const SampleCase cases[] = {
      {"a vertical line one pixel wide shows in its colour",
       canvas(20, 20, '.', line(7, 0, 7, 19, 'W')),
       4,
       4,
       {".W..", ".W..", ".W..", ".W.."}},
      {"a horizontal line one pixel high shows in its colour",
       canvas(20, 20, '.', line(0, 12, 19, 12, 'Y')),
       4,
       4,
       {"....", "....", "YYYY", "...."}},
      {"a single dot shows",
       canvas(20, 20, '.', {{18, 1, 'R'}}),
       4,
       4,
       {"...R", "....", "....", "...."}},
      {"a line through a filled field shows",
       canvas(20, 20, '.', line(0, 0, 9, 19, 'W') + line(3, 0, 3, 19, 'B')),
       4,
       4,
       {"BW..", "BW..", "BW..", "BW.."}},
      {"the edge between two fields follows each area's majority",
       canvas(20, 4, '.', line(0, 0, 11, 3, 'R')),
       4,
       1,
       {"RR.."}},
      {"the edge moves with the majority",
       canvas(20, 4, '.', line(0, 0, 12, 3, 'R')),
       4,
       1,
       {"RRR."}},
      {"a checkerboard takes the colour met first", picture({"RB", "BR"}), 1, 1, {"R"}},
      {"the same size keeps every pixel", picture({"RBY", "W.R"}), 3, 2, {"RBY", "W.R"}},
      {"a larger size repeats pixels", picture({"RB"}), 4, 2, {"RRBB", "RRBB"}},
      {"an empty size gives one pixel", picture({"YY", "YY"}), 0, -3, {"Y"}},
  };
  PictureSampler sampler;  // one sampler for all: nothing carries over between pictures
  for (const SampleCase& c : cases) {
    SCOPED_TRACE(c.name);
    DisplayImage out;
    sampler.sample(c.in, c.width, c.height, out);
    EXPECT_EQ(letters(out), c.expected);
  }
}

TEST(PictureSamplerTest, EmptyPictureGivesBlack) {
  PictureSampler sampler;
  DisplayImage empty, out;
  sampler.sample(empty, 2, 1, out);
  EXPECT_EQ(letters(out), std::vector<std::string>{".."});
}

struct LayoutCase {
  const char* name;
  int term_cols, term_rows, image_width, image_height;
  PictureLayout expected;
};

TEST(PictureLayoutTest, FourToThreeInHalfCells) {
  const LayoutCase cases[] = {
      {"80x25 shows 64 columns by 24 rows above the hint",
       80,
       25,
       320,
       200,
       {64, 48, 0, 8, true, 24}},
      {"80x24 shows 61 columns by 23 rows", 80, 24, 640, 480, {61, 46, 0, 9, true, 23}},
      {"a wide window is filled in height and centred",
       120,
       25,
       640,
       350,
       {64, 48, 0, 28, true, 24}},
      {"a narrow window is filled in width and centred",
       40,
       40,
       640,
       200,
       {40, 30, 12, 0, true, 39}},
      {"a huge window shows at most the mode's own pixels",
       400,
       150,
       320,
       200,
       {267, 200, 24, 66, true, 149}},
      {"two rows leave no room for the hint", 8, 2, 320, 200, {5, 4, 0, 1, false, 1}},
      {"a one-cell window", 1, 1, 320, 200, {1, 1, 0, 0, false, 0}},
  };
  for (const LayoutCase& c : cases) {
    SCOPED_TRACE(c.name);
    PictureLayout p = layout_picture(c.term_cols, c.term_rows, c.image_width, c.image_height);
    EXPECT_EQ(p.width, c.expected.width);
    EXPECT_EQ(p.height, c.expected.height);
    EXPECT_EQ(p.top, c.expected.top);
    EXPECT_EQ(p.left, c.expected.left);
    EXPECT_EQ(p.hint, c.expected.hint);
    if (p.hint) {
      EXPECT_EQ(p.hint_row, c.expected.hint_row);
    }
  }
}

TermColor term(uint32_t pixel) {
  return term_rgb({red_of(pixel), green_of(pixel), blue_of(pixel)});
}

TEST(PictureFrameTest, HalfBlockCellsAndTheHint) {
  // Three rows of three pixels at (left 2, top 1) of a 71 x 5 terminal.
  const DisplayImage p = picture({"RWB", "RY.", "W.B"});
  PictureLayout layout{3, 3, 1, 2, true, 4};
  Frame f;
  build_picture_frame(p, layout, 71, 5, f);
  ASSERT_EQ(f.width, 71);
  ASSERT_EQ(f.height, 5);
  struct Expect {
    int row, col;
    char32_t ch;
    TermColor fg, bg;
  };
  const Expect cells[] = {
      {1, 2, U' ', term(RED), term(RED)},  // the same colour above and below: a blank
      {1, 3, U'\u2580', term(WHITE), term(YELLOW)},
      {1, 4, U'\u2580', term(BLUE), term(BLACK)},
      {2, 2, U'\u2580', term(WHITE), TERM_DEFAULT_COLOR},  // below the last row
      {2, 4, U'\u2580', term(BLUE), TERM_DEFAULT_COLOR},
      {0, 2, U' ', TERM_DEFAULT_COLOR, TERM_DEFAULT_COLOR},  // around the picture
      {1, 5, U' ', TERM_DEFAULT_COLOR, TERM_DEFAULT_COLOR},
      {3, 3, U' ', TERM_DEFAULT_COLOR, TERM_DEFAULT_COLOR},
  };
  for (const Expect& e : cells) {
    SCOPED_TRACE(std::to_string(e.row) + "," + std::to_string(e.col));
    const TermCell& c = f.at(e.row, e.col);
    EXPECT_EQ(c.ch, e.ch);
    EXPECT_EQ(c.fg, e.fg);
    EXPECT_EQ(c.bg, e.bg);
  }
  // The hint, dim and centred on the last row.
  std::string hint;
  for (int c = 0; c < f.width; ++c) hint += char(f.at(4, c).ch);
  EXPECT_EQ(hint, "  " + std::string(PICTURE_HINT) + "  ");
  EXPECT_EQ(f.at(4, 2).style, STYLE_DIM);
  EXPECT_EQ(f.at(4, 2).fg, TERM_DEFAULT_COLOR);
  EXPECT_FALSE(f.cursor_visible);

  // A narrower terminal cuts the hint.
  build_picture_frame(p, layout, 10, 5, f);
  hint.clear();
  for (int c = 0; c < f.width; ++c) hint += char(f.at(4, c).ch);
  EXPECT_EQ(hint, std::string(PICTURE_HINT.substr(0, 10)));
}

struct WriterCase {
  const char* name;
  ColorDepth depth;
  std::string expected;  // after the first frame's clearing
};

TEST(PictureFrameTest, WriterSendsTheColoursOfEachDepth) {
  const WriterCase cases[] = {
      {"24-bit colour: exact", ColorDepth::TrueColor,
       "\x1b[1;1H\x1b[0;38;2;255;255;85;48;2;0;0;170m\xe2\x96\x80"},
      {"256 colours: the nearest palette entries", ColorDepth::Palette256,
       "\x1b[1;1H\x1b[0;38;5;227;48;5;19m\xe2\x96\x80"},
      {"16 colours: the nearest PC colours", ColorDepth::Ansi16,
       "\x1b[1;1H\x1b[0;93;44m\xe2\x96\x80"},
  };
  for (const WriterCase& c : cases) {
    SCOPED_TRACE(c.name);
    Frame f;
    build_picture_frame(picture({"Y", "B"}), PictureLayout{1, 2, 0, 0, false, 0}, 1, 1, f);
    FrameWriter w(c.depth, true);
    std::string out;
    w.write(f, out);
    const std::string clear = "\x1b[0m\x1b[?25l\x1b[2J";
    ASSERT_EQ(out.substr(0, clear.size()), clear);
    EXPECT_EQ(out.substr(clear.size()), c.expected);
  }
  // An RGB colour between the PC's: the nearest palette entry and the nearest PC colour.
  std::string s;
  append_sgr_color(s, ColorDepth::Palette256, term_rgb({250, 130, 0}), false);
  EXPECT_EQ(s, "38;5;208");
  s.clear();
  append_sgr_color(s, ColorDepth::Ansi16, term_rgb({160, 90, 10}), true);
  EXPECT_EQ(s, "43");  // brown
}

TEST(PictureFrameTest, OnlyChangedCellsAreSentAgain) {
  Machine m(ClockMode::Virtual);
  m.video().set_mode(19);
  TerminalPicture shown;
  Frame f;
  FrameWriter w(ColorDepth::TrueColor, true);
  std::string out;
  shown.build(m, 80, 25, f);
  w.write(f, out);
  EXPECT_NE(out.find("graphics shown approximately"), std::string::npos);

  // The same display again: nothing to send.
  shown.build(m, 80, 25, f);
  out.clear();
  w.write(f, out);
  EXPECT_EQ(out, "");

  // One light red dot at (300, 10): picture column 60, half-row 2, so cell row 1 of the
  // picture, which starts at column 8: one cell, red above black.
  m.video().write_dot(0, 300, 10, 12);
  shown.build(m, 80, 25, f);
  out.clear();
  w.write(f, out);
  EXPECT_EQ(out, "\x1b[2;69H\x1b[0;38;2;255;85;85;48;2;0;0;0m\xe2\x96\x80");

  // Back to a text mode: the character frame replaces every picture cell.
  m.video().set_mode(3);
  ViewLayout view;
  build_frame(m, 80, 25, view, f);
  out.clear();
  w.write(f, out);
  EXPECT_NE(out, "");
  EXPECT_EQ(out.find("\xe2\x96\x80"), std::string::npos);
}

TEST(PictureFrameTest, ColourGraphicsModeThroughItsPalette) {
  // Mode 4, palette 1 after the mode set: colour 3 is white. Four pixels of byte 0 of line
  // 0 at B800h.
  Machine m(ClockMode::Virtual);
  m.video().set_mode(4);
  m.memory().write8(0xB800, 0, 0xFF);
  TerminalPicture shown;
  Frame f;
  shown.build(m, 80, 25, f);
  EXPECT_EQ(f.at(0, 8).ch, U'\u2580');
  EXPECT_EQ(f.at(0, 8).fg, term(WHITE));
  EXPECT_EQ(f.at(0, 8).bg, term(BLACK));
  EXPECT_EQ(f.at(0, 9).ch, U' ');
}

}  // namespace
}  // namespace qz

/*
 * Checks the host terminal renderer in four layers. layout_view picks which part of the emulated
 * screen fits a terminal and where it goes. attribute_cell turns a text attribute into terminal
 * colours and styles. build_frame fills a Frame from a Machine's video state. FrameWriter turns
 * frames into escape sequences and sends only the cells that differ from the last frame it wrote.
 */
#include "host/terminal_render.h"

#include <gtest/gtest.h>

#include <string>

#include "machine/machine.h"

namespace qz {
namespace {

TEST(TerminalLayoutTest, ScreenThatFitsIsCentred) {
  // Centring halves the spare space and rounds down: (100-80)/2 gives left 10, and (30-25)/2 gives
  // top 2.
  ViewLayout v = layout_view(100, 30, 80, 25, 0, 0, 0, 0);
  EXPECT_FALSE(v.hint);
  EXPECT_EQ(v.rows, 25);
  EXPECT_EQ(v.cols, 80);
  EXPECT_EQ(v.top, 2);
  EXPECT_EQ(v.left, 10);
  // 40-column modes keep 40 columns, centred.
  v = layout_view(80, 25, 40, 25, 0, 0, 0, 0);
  EXPECT_EQ(v.cols, 40);
  EXPECT_EQ(v.left, 20);
  EXPECT_EQ(v.top, 0);
}

TEST(TerminalLayoutTest, SmallTerminalShowsAViewThatFollowsTheCursor) {
  // 80x24 for an 80x25 screen: 23 rows and a hint line.
  ViewLayout v = layout_view(80, 24, 80, 25, 0, 0, 0, 0);
  EXPECT_TRUE(v.hint);
  EXPECT_EQ(v.rows, 23);
  EXPECT_EQ(v.first_row, 0);
  EXPECT_EQ(v.hint_row, 23);
  // The last two arguments feed back the previous view's origin. Cursor row 24 with 23 visible
  // rows scrolls to first_row 24-23+1 = 2, so the cursor sits on the last visible row.
  v = layout_view(80, 24, 80, 25, 24, 0, v.first_row, v.first_col);
  EXPECT_EQ(v.first_row, 2);
  // Moving up within the view does not scroll it.
  v = layout_view(80, 24, 80, 25, 10, 0, v.first_row, v.first_col);
  EXPECT_EQ(v.first_row, 2);
  // A cursor above the view pulls first_row up to the cursor's own row.
  v = layout_view(80, 24, 80, 25, 1, 0, v.first_row, v.first_col);
  EXPECT_EQ(v.first_row, 1);
  // Narrow terminals scroll sideways.
  v = layout_view(30, 40, 80, 25, 5, 70, 0, 0);
  EXPECT_EQ(v.cols, 30);
  // Column 70 in 30 columns gives first_col 70-30+1 = 41. The 40-row height still fits all 25
  // rows, and the hint is still shown because of the narrow width.
  EXPECT_EQ(v.first_col, 41);
  EXPECT_EQ(v.rows, 25);
  EXPECT_TRUE(v.hint);
}

TEST(TerminalLayoutTest, TinyTerminalsDoNotBreak) {
  // With one cell there is no room for a hint, and the view's origin lands on the cursor itself
  // (24, 79). A zero-sized terminal is still given one row.
  ViewLayout v = layout_view(1, 1, 80, 25, 24, 79, 0, 0);
  EXPECT_FALSE(v.hint);
  EXPECT_EQ(v.rows, 1);
  EXPECT_EQ(v.cols, 1);
  EXPECT_EQ(v.first_row, 24);
  EXPECT_EQ(v.first_col, 79);
  v = layout_view(0, 0, 80, 25, 0, 0, 0, 0);
  EXPECT_EQ(v.rows, 1);
}

TEST(TerminalAttributeTest, ColourAttributes) {
  // The low nibble is the foreground and the high nibble the background: 1Fh gives 15 on 1, and
  // CEh gives 14 on 12.
  TermCell c = attribute_cell(0x1F, false);
  EXPECT_EQ(c.fg, 15);
  EXPECT_EQ(c.bg, 1);
  // Bit 7 is a bright background, not blinking.
  c = attribute_cell(0xCE, false);
  EXPECT_EQ(c.fg, 14);
  EXPECT_EQ(c.bg, 12);
}

TEST(TerminalAttributeTest, MonochromeAttributes) {
  // In monochrome, 07h is normal and 0Fh bright text, 70h is reverse video, 01h is underline, and
  // 00h has equal foreground and background, so nothing shows.
  EXPECT_EQ(attribute_cell(0x07, true).fg, 7);
  EXPECT_EQ(attribute_cell(0x0F, true).fg, 15);
  TermCell reverse = attribute_cell(0x70, true);
  EXPECT_EQ(reverse.fg, 0);
  EXPECT_EQ(reverse.bg, 7);
  EXPECT_EQ(attribute_cell(0x01, true).style, STYLE_UNDERLINE);
  TermCell blank = attribute_cell(0x00, true);
  EXPECT_EQ(blank.fg, blank.bg);
}

TEST(TerminalFrameTest, FrameShowsCellsCursorAndShape) {
  Machine m(ClockMode::Virtual);
  m.video().set_mode(3);
  m.video().set_cursor(0, 2, 3);
  m.video().write_char(0, 0xC9, 0x1E, 1);  // ╔ yellow on blue
  Frame f;
  ViewLayout view;
  build_frame(m, 80, 25, view, f);
  EXPECT_EQ(f.width, 80);
  EXPECT_EQ(f.height, 25);
  EXPECT_EQ(f.at(2, 3).ch, U'\u2554');
  EXPECT_EQ(f.at(2, 3).fg, 14);
  EXPECT_EQ(f.at(2, 3).bg, 1);
  EXPECT_TRUE(f.cursor_visible);
  EXPECT_EQ(f.cursor_row, 2);
  EXPECT_EQ(f.cursor_col, 3);

  // A start line with 20h set hides the cursor; a plain 0..7 shape shows it again.
  m.video().set_cursor_shape(0x20, 0x07);
  build_frame(m, 80, 25, view, f);
  EXPECT_FALSE(f.cursor_visible);
  m.video().set_cursor_shape(0, 7);
  build_frame(m, 80, 25, view, f);
  EXPECT_TRUE(f.cursor_visible);
}

TEST(TerminalFrameTest, SmallTerminalGetsTheHintLine) {
  Machine m(ClockMode::Virtual);
  m.video().set_mode(3);
  Frame f;
  ViewLayout view;
  build_frame(m, 80, 24, view, f);
  std::string hint;
  // The hint is read back as plain characters from the first 20 cells of the last terminal row,
  // which the frame uses because 24 rows cannot hold 25.
  for (int c = 0; c < 20; ++c) hint += char(f.at(23, c).ch);
  EXPECT_EQ(hint, " The screen is 80x25");
  EXPECT_EQ(f.at(23, 0).style, STYLE_REVERSE);
}

TEST(TerminalFrameWriterTest, SendsOnlyWhatChanged) {
  Frame f;
  f.resize(10, 2);
  f.at(0, 0) = TermCell{U'A', 7, 0, STYLE_NONE};
  f.at(0, 1) = TermCell{U'\u2550', 7, 0, STYLE_NONE};
  f.cursor_visible = false;
  // The first write has no previous frame to compare against, so it clears the screen and draws
  // everything.
  FrameWriter w(ColorDepth::Ansi16, true);
  std::string out;
  w.write(f, out);
  EXPECT_NE(out.find("\x1b[2J"), std::string::npos);
  // Row 0 column 0 becomes 1;1H, colour 7 on 0 becomes 37;40, and U+2550 goes out as UTF-8. The
  // second cell needs no cursor move after the first.
  EXPECT_NE(out.find("\x1b[1;1H\x1b[0;37;40mA\xe2\x95\x90"), std::string::npos);

  out.clear();
  w.write(f, out);
  EXPECT_EQ(out, "");  // nothing changed

  f.at(1, 5) = TermCell{U'x', 15, 1, STYLE_NONE};
  f.cursor_visible = true;
  f.cursor_row = 1;
  f.cursor_col = 6;
  f.cursor_shape = CursorShape::Block;
  out.clear();
  w.write(f, out);
  // Only the changed cell goes out: (1,5) becomes 2;6H, and 15 on 1 becomes 97;44. Writing x
  // leaves the terminal cursor at column 6, so no move follows before the block shape and the
  // show-cursor sequence.
  EXPECT_EQ(out, "\x1b[2;6H\x1b[0;97;44mx\x1b[1 q\x1b[?25h");

  // A larger terminal: cleared and drawn whole.
  f.resize(12, 3);
  out.clear();
  w.write(f, out);
  // After a size change, nothing from the earlier frame is reused, so the screen is cleared again.
  EXPECT_NE(out.find("\x1b[2J"), std::string::npos);
}

}  // namespace
}  // namespace qz

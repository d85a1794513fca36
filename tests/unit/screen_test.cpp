/*
 * Tests put_char, the interpreter's character output, and draw_box against the video memory of a
 * test::Rig's machine. put_char is checked for cursor moves, window scrolling, line_step, the
 * no-scroll flag mods.h, writing to a page that isn't shown, control bytes and the printer echo.
 * Cells are read as (page, row, column) and give a (character, attribute) pair; rig.row(n) gives a
 * shown row's text without its trailing blanks, as row(0) == "d" shows.
 */
#include "runtime/screen.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "machine/dos_files.h"
#include "test_support.h"

namespace qz {
namespace {

void type(Interpreter& in, std::string_view s) {
  // Each byte goes through put_char in turn, the same path program output takes.
  for (char c : s) put_char(in, uint8_t(c));
}

TEST(PutChar, BackspaceAtTheTopLeftScrollsDown) {
  test::Rig rig;
  auto& s = rig.in.screen;
  // The window is columns 2 to 9 and rows 3 to 6.
  s.win_left = 2, s.win_right = 9, s.win_top = 3, s.win_bottom = 6;
  set_cursor(rig.in, 2, 3);
  type(rig.in, "A");
  set_cursor(rig.in, 2, 3);
  put_char(rig.in, 8);
  EXPECT_EQ(s.cursor_col, 9);
  EXPECT_EQ(s.cursor_row, 3);
  // Backspace at the window's top left goes to its right column on the same row, and the window's
  // contents move down a line, taking 'A' from row 3 to row 4.
  EXPECT_EQ(rig.machine->video().cell(0, 4, 2).first, 'A');  // the window moved down a line
}

TEST(PutChar, RightEdgeActsAsCarriageReturnWithLineStep) {
  test::Rig rig;
  auto& s = rig.in.screen;
  s.line_step = 2;
  // Column 39 is the last of 40, so "x" reaches the edge, which returns to column 0 and steps
  // line_step rows, here two.
  set_cursor(rig.in, 39, 0);
  type(rig.in, "x");
  EXPECT_EQ(s.cursor_col, 0);
  EXPECT_EQ(s.cursor_row, 2);
  put_char(rig.in, 9);  // right moves like a character
  EXPECT_EQ(s.cursor_col, 1);
}

TEST(PutChar, LineStepThreeOnTheBottomRowScrollsThreeTimes) {
  test::Rig rig;
  auto& s = rig.in.screen;
  for (int r = 0; r < 25; ++r) {
    set_cursor(rig.in, 0, int16_t(r));
    put_char(rig.in, uint8_t('a' + r));
  }
  s.line_step = 3;
  set_cursor(rig.in, 0, 24);
  // Rows 0 to 24 hold "a" to "y"; a CR on the bottom row with line_step 3 scrolls three times, so
  // "d" reaches row 0, "y" row 21, and the cursor stays on row 24.
  put_char(rig.in, 13);
  EXPECT_EQ(s.cursor_row, 24);
  EXPECT_EQ(rig.row(0), "d");
  EXPECT_EQ(rig.row(21), "y");
  EXPECT_EQ(rig.row(22), "");
}

TEST(PutChar, NoScrollFlagWrapsOnTheBottomRow) {
  test::Rig rig;
  rig.in.screen.win_right = 4;
  set_cursor(rig.in, 0, 24);
  rig.in.mods.h = true;
  type(rig.in, "abcdefg");
  // With mods.h and a window 5 columns wide, text on the bottom row wraps to column 0 of the same
  // row: "fg" overwrites "ab" of "abcde", and nothing scrolls into row 23.
  EXPECT_EQ(rig.row(24), "fgcde");
  EXPECT_EQ(rig.row(23), "");
}

TEST(PutChar, HiddenPageNeverScrollsAndClearsCellByCell) {
  test::Rig rig;
  auto& s = rig.in.screen;
  s.write_page = 1;
  set_cursor(rig.in, 0, 24);
  // Page 1 isn't the shown page: the CR on its bottom row doesn't scroll, so "y" overwrites "x"
  // and row 23 stays blank.
  type(rig.in, "x\ry");
  EXPECT_EQ(rig.machine->video().cell(1, 24, 0).first, 'y');
  EXPECT_EQ(rig.machine->video().cell(1, 23, 0).first, ' ');
  put_char(rig.in, 12);
  EXPECT_EQ(rig.machine->video().cell(1, 24, 0).first, ' ');
  EXPECT_EQ(s.cursor_col, 0);
  EXPECT_EQ(s.cursor_row, 0);
  EXPECT_EQ(rig.row(0), "");  // the shown page was not touched
}

TEST(PutChar, GlyphsControlsAndClear) {
  test::Rig rig;
  auto& s = rig.in.screen;
  type(rig.in, "\x07\x01");
  // Bytes 7 and 1 are shown as glyphs and move the cursor two columns; byte 0 then moves neither
  // the cursor nor the hardware cursor.
  EXPECT_EQ(rig.machine->video().cell(0, 0, 0).first, 7);  // the bell shows its glyph
  EXPECT_EQ(s.cursor_col, 2);
  put_char(rig.in, 0);
  EXPECT_EQ(s.cursor_col, 2);
  EXPECT_EQ(rig.machine->video().get_cursor(0).col, 2);
  put_char(rig.in, 10);
  put_char(rig.in, 11);
  EXPECT_EQ(s.cursor_row, 0);
  s.attribute = 0x1E;
  // Byte 12 clears every cell, down to row 24, column 39, with the current attribute 0x1E.
  put_char(rig.in, 12);
  EXPECT_EQ(rig.machine->video().cell(0, 0, 0), std::make_pair(uint8_t(' '), uint8_t(0x1E)));
  EXPECT_EQ(rig.machine->video().cell(0, 24, 39).second, 0x1E);
}

TEST(PutChar, PrinterEchoGetsCrLfAndNoOtherControls) {
  const std::string path = "printer.txt";  // in the test's own working directory
  {
    test::Rig rig;
    rig.machine->dos_files().set_printer_path(path);
    rig.in.options.printer_echo = true;
    // The Rig is ended before the file is read back; the expected text turns CR into CR LF and
    // drops the bell and the form feed.
    type(rig.in, "ab\x07\x0c\rc");
  }
  std::ifstream f(path, std::ios::binary);
  std::stringstream got;
  got << f.rdbuf();
  EXPECT_EQ(got.str(), "ab\r\nc");
}

TEST(DrawBox, SingleBoxLeavesInsideAndCursor) {
  test::Rig rig;
  // Kind 1 draws a single-line box 5 wide and 3 high at the cursor, leaving its inside blank.
  draw_box(rig.in, 1, 5, 3);
  auto cells = [&](int row) {
    std::string s;
    for (int c = 0; c < 5; ++c) s += char(rig.machine->video().cell(0, row, c).first);
    return s;
  };
  EXPECT_EQ(cells(0), "\xDA\xC4\xC4\xC4\xBF");
  EXPECT_EQ(cells(1), "\xB3   \xB3");
  EXPECT_EQ(cells(2), "\xC0\xC4\xC4\xC4\xD9");
  EXPECT_EQ(rig.in.screen.cursor_col, 0);
  EXPECT_EQ(rig.in.screen.cursor_row, 0);
  // The cursor ends where it started and mods.h is set afterwards.
  EXPECT_TRUE(rig.in.mods.h);
}

TEST(DrawBox, LinesAndEdgeCases) {
  struct Case {
    int kind, w, h, x, y;
    std::vector<std::pair<int, int>> cells;  // (row, col) that get `code`
    uint8_t code;
  } cases[] = {
      {2, 1, 4, 0, 0, {{0, 0}, {1, 0}, {2, 0}, {3, 0}}, 0xBA},  // vertical double line
      {2, 4, 1, 0, 0, {{0, 0}, {0, 1}, {0, 2}, {0, 3}}, 0xCD},  // horizontal double line
      {1, 5, 3, 39, 0, {{0, 39}, {1, 39}, {2, 39}}, 0xB3},      // cut to one column
      {2, 3, 9, 0, 23, {{23, 0}}, 0xC9},                        // cut at the bottom
  };
  for (const auto& c : cases) {
    test::Rig rig;
    set_cursor(rig.in, int16_t(c.x), int16_t(c.y));
    draw_box(rig.in, int16_t(c.kind), int16_t(c.w), int16_t(c.h));
    for (auto [r, col] : c.cells) {
      EXPECT_EQ(rig.machine->video().cell(0, r, col).first, c.code)
          << c.kind << " " << r << "," << col;
    }
    EXPECT_EQ(rig.in.screen.cursor_col, c.x);
    EXPECT_EQ(rig.in.screen.cursor_row, c.y);
  }
}

}  // namespace
}  // namespace qz

/*
 * Runs short interpreter programs of T: text lines and Ts: screen commands, then checks the cells,
 * attributes, cursor and ScreenState fields they leave. The local run helper loads new text into
 * an existing Rig, so several runs in one test share the machine, the screen state and the saved
 * window. Later checks therefore depend on what earlier runs set. Cells are read from page 0
 * through the video, or from the shown page through Rig::row.
 */
#include <gtest/gtest.h>

#include "interp/dispatcher.h"
#include "machine/bios_keyboard.h"
#include "test_support.h"

namespace qz {
namespace {

// Runs the lines as a program to its end.
void run(test::Rig& rig, std::initializer_list<std::string_view> lines) {
  // Unlike test::run, this loads text into the same rig rather than building a new one, so state
  // from earlier runs stays.
  std::string text;
  for (auto l : lines) text.append(l).append("\r\n");
  rig.set_program(text);
  rig.in.end_of_program = false;  // the run before ended at the end of its text
  // RunEnded ends the dispatch loop; catching it lets the test go on to its checks.
  try {
    dispatch_loop(rig.in);
  } catch (const RunEnded&) {
  }
}

uint8_t attribute_at(test::Rig& rig, int row, int col) {
  // Page 0 is read directly, whatever page is shown; the second member of the cell pair is the
  // attribute.
  return rig.machine->video().cell(0, row, col).second;
}

TEST(TypeText, ColourEscapesSetTheAttributeOfWhatFollows) {
  test::Rig rig;
  // Starting from 07h, #12 sets foreground 12 (0Ch) and $1 sets background 1 (1Ch). #7 then gives
  // 17h, and $0 brings it back to 07h before d. A colour takes at most two digits, so #123 is
  // colour 12 followed by the text 3.
  run(rig, {"T:a#12b$1c#7$0d#123"});
  EXPECT_EQ(rig.row(0), "abcd3");
  EXPECT_EQ(attribute_at(rig, 0, 0), 0x07);
  EXPECT_EQ(attribute_at(rig, 0, 1), 0x0C);
  EXPECT_EQ(attribute_at(rig, 0, 2), 0x1C);
  EXPECT_EQ(attribute_at(rig, 0, 3), 0x07);
  EXPECT_EQ(attribute_at(rig, 0, 4), 0x0C);  // #123 is colour 12, then "3"
}

TEST(TypeText, XClearsTheWindowFirstAndHLeavesTheCursorOnTheLine) {
  test::Rig rig;
  // TX clears the window and writes new on row 0. TH writes on row 1 and stays there, so the next
  // T line continues it.
  run(rig, {"T:old text", "TX:new", "TH:same line", "T: then"});
  EXPECT_EQ(rig.row(0), "new");
  EXPECT_EQ(rig.row(1), "same line then");
  EXPECT_EQ(rig.row(2), "");
}

TEST(ScreenCommands, WindowsExchangeAndAreClamped) {
  test::Rig rig;
  const ScreenState& s = rig.in.screen;
  // g3,4 places the cursor first. In v, a right below left and a bottom above top are raised to
  // them (right 5 to 10, bottom 1 to 3), and the cursor goes to the window's corner.
  run(rig, {"Ts:g3,4;v 10,5,3,1"});
  EXPECT_EQ(s.win_left, 10);
  EXPECT_EQ(s.win_right, 10);  // right is raised to left
  EXPECT_EQ(s.win_top, 3);
  EXPECT_EQ(s.win_bottom, 3);
  EXPECT_EQ(s.cursor_col, 10);
  EXPECT_EQ(s.cursor_row, 3);
  // v alone swaps back the window and cursor saved by the last v: the whole 40x25 screen with the
  // cursor at 3,4.
  run(rig, {"Ts:v"});
  EXPECT_EQ(s.win_left, 0);
  EXPECT_EQ(s.win_right, 39);
  EXPECT_EQ(s.win_bottom, 24);
  EXPECT_EQ(s.cursor_col, 3);
  EXPECT_EQ(s.cursor_row, 4);
  run(rig, {"Ts:v;v"});  // twice: as it was
  EXPECT_EQ(s.win_left, 0);
  EXPECT_EQ(s.cursor_col, 3);
  // Values past the screen clamp to it: 50 and 60 become 39, -3 becomes 0, and 99 becomes 24.
  run(rig, {"Ts:v 50 60 -3 99"});
  EXPECT_EQ(s.win_left, 39);
  EXPECT_EQ(s.win_right, 39);
  EXPECT_EQ(s.win_top, 0);
  EXPECT_EQ(s.win_bottom, 24);
}

TEST(ScreenCommands, CursorPlacementStaysInsideTheWindow) {
  test::Rig rig;
  const ScreenState& s = rig.in.screen;
  // g is relative to the window, so 3,4 inside a window at 5,2 lands on 8,6. Values that are too
  // large stop at the right and bottom edges, and negative ones stop at the left and top.
  run(rig, {"Ts:v 5,20,2,10;g3 4"});
  EXPECT_EQ(s.cursor_col, 8);
  EXPECT_EQ(s.cursor_row, 6);
  run(rig, {"Ts:g99,99"});
  EXPECT_EQ(s.cursor_col, 20);
  EXPECT_EQ(s.cursor_row, 10);
  run(rig, {"Ts:g-4,-4"});
  EXPECT_EQ(s.cursor_col, 5);
  EXPECT_EQ(s.cursor_row, 2);
}

TEST(ScreenCommands, CursorShapesFollowTheEndLine) {
  struct Case {
    int n, start, end;
  } cases[] = {{0, 9, 0}, {1, 6, 7}, {2, 0, 8}, {3, 4, 7}, {7, 6, 7}};
  for (auto c : cases) {
    test::Rig rig;
    ASSERT_EQ(rig.in.screen.cursor_end_line, 7);
    run(rig, {"Ts:c" + std::to_string(c.n)});
    EXPECT_EQ(rig.in.screen.cursor_kind, c.n);
    const CursorInfo info = rig.machine->video().get_cursor(0);
    EXPECT_EQ(info.start_line, c.start) << c.n;
    EXPECT_EQ(info.end_line, c.end) << c.n;
  }
}

TEST(ScreenCommands, PausesTakeDelayUnitsOfClockTime) {
  test::Rig rig;
  const uint64_t before = rig.machine->clock().now_micros();
  // On the virtual clock only d10 waits; d-5 and d0 add less than one unit, so the total lies in
  // [10, 11) units.
  run(rig, {"Ts:d10;d-5;d0"});
  const uint64_t waited = rig.machine->clock().now_micros() - before;
  EXPECT_GE(waited, 10 * DELAY_UNIT_MICROS);
  EXPECT_LT(waited, 11 * DELAY_UNIT_MICROS);
}

TEST(ScreenCommands, APauseWithAKeyWaitingStillWaitsAndKeepsTheKey) {
  // The key is in the rig's key script and is also pushed to the BIOS keyboard; after the pause it
  // is still there to be read.
  test::Rig rig("", "x");
  rig.machine->keyboard().push('x');
  const uint64_t before = rig.machine->clock().now_micros();
  run(rig, {"Ts:d3"});
  EXPECT_GE(rig.machine->clock().now_micros() - before, 3 * DELAY_UNIT_MICROS);
  EXPECT_TRUE(rig.machine->keyboard().peek().has_value());
}

TEST(ScreenCommands, PagesSeparateWhatIsShownFromWhatIsWritten) {
  test::Rig rig;
  // p0,1 shows page 0 and writes to page 1, so page one lands on page 1 while page 0 keeps page
  // zero. p1 then shows page 1.
  run(rig, {"T:page zero", "Ts:p0,1;g0,0", "T:page one", "Ts:p1"});
  EXPECT_EQ(rig.machine->video().page(), 1);
  EXPECT_EQ(rig.row(0), "page one");
  EXPECT_EQ(rig.machine->video().cell(0, 0, 0).first, 'p');
  // Column 5 of page zero holds the z.
  EXPECT_EQ(rig.machine->video().cell(0, 0, 5).first, 'z');
  run(rig, {"Ts:p0"});
  EXPECT_EQ(rig.in.screen.write_page, 0);
  EXPECT_EQ(rig.row(0), "page zero");
}

TEST(ScreenCommands, ModeChangesResetTheScreenState) {
  test::Rig rig;
  ScreenState& s = rig.in.screen;
  // m0? sets the mode already in use, so the text stays, but the window returns to the whole
  // screen and cursor_kind to 95.
  run(rig, {"T:kept", "Ts:v 5,30,5,10;m0?"});
  EXPECT_EQ(rig.row(0), "kept");  // the same mode: no clearing
  EXPECT_EQ(s.win_left, 0);
  EXPECT_EQ(s.win_right, 39);
  EXPECT_EQ(s.win_top, 0);
  EXPECT_EQ(s.win_bottom, 24);
  EXPECT_EQ(s.cursor_kind, 95);

  // Mode 3 clears the screen, widens it to 80 columns and sends writing back to page 0.
  run(rig, {"Ts:p0,1;m3"});
  EXPECT_EQ(rig.machine->video().mode(), 3);
  EXPECT_EQ(rig.row(0), "");
  EXPECT_EQ(s.max_col, 79);
  EXPECT_EQ(s.win_right, 79);
  EXPECT_EQ(s.write_page, 0);
  EXPECT_EQ(s.screen_width_px, 320);  // 640 only for mode 6 and from mode 14 on

  run(rig, {"Ts:m7"});
  EXPECT_EQ(s.max_col, 39);
  run(rig, {"Ts:m18"});
  EXPECT_EQ(s.max_col, 79);
  EXPECT_EQ(s.max_row, 29);
  EXPECT_EQ(s.screen_height_px, 480);
  run(rig, {"Ts:m19"});
  EXPECT_EQ(s.max_col, 39);
  EXPECT_EQ(s.screen_width_px, 320);
  // Mode 5 is kept as the requested mode while the adapter is set to mode 4.
  run(rig, {"Ts:m5"});
  EXPECT_EQ(s.video_mode, 5);
  EXPECT_EQ(rig.machine->video().mode(), 4);

  // These are bits 4 and 5 of the equipment byte at 0:410h: m gives 30h (a monochrome display),
  // and c gives 20h (an 80-column colour one).
  auto equipment = [&] { return rig.machine->memory().read8(0, 0x410) & 0x30; };
  run(rig, {"Ts:m0m"});
  EXPECT_EQ(equipment(), 0x30);
  run(rig, {"Ts:m0c"});
  EXPECT_EQ(equipment(), 0x20);
}

TEST(ScreenCommands, ColoursLineStepsAndXorText) {
  test::Rig rig;
  ScreenState& s = rig.in.screen;
  // f14 on b2 gives attribute 2Eh, and o1 sets bit 7 of xor_text.
  run(rig, {"Ts:f14;b2;l3;o1"});
  EXPECT_EQ(s.attribute, 0x2E);
  EXPECT_EQ(s.line_step, 3);
  EXPECT_EQ(s.xor_text, 0x80);
  // e4 clears with background 4, giving 4Eh, and l-2 is raised to a step of 1. After the two f
  // commands the foreground is 2, so the attribute is 42h.
  run(rig, {"T:x", "Ts:e4;o0;l-2;f1,5;f2,1,2,3"});
  EXPECT_EQ(rig.row(0), "");  // e clears the window in its colour
  EXPECT_EQ(attribute_at(rig, 0, 0), 0x4E);
  EXPECT_EQ(s.xor_text, 0);
  EXPECT_EQ(s.line_step, 1);
  EXPECT_EQ(s.attribute, 0x42);
}

TEST(ScreenCommands, TextAtAPlaceReturnsToItsStart) {
  test::Rig rig;
  // a$w$ writes the variable's text, with each / starting a new line below the start column. With
  // a space after a, the space and $w$ are written as they stand, and a lone $ is plain text. The
  // cursor returns to where the last a began, 20,1.
  run(rig, {"D:w$(20)", "C:w$=\"up/down\"", "Ts:g2,1;a$w$;g10,1;a $w$/x;g20,1;a$"});
  EXPECT_EQ(rig.row(1), "  up       $w$      $");
  EXPECT_EQ(rig.row(2), "  down    x");
  EXPECT_EQ(rig.in.screen.cursor_col, 20);
  EXPECT_EQ(rig.in.screen.cursor_row, 1);
}

TEST(ScreenCommands, RepeatGroupsRunTheirCount) {
  test::Rig rig;
  // As the rows show, each w r steps the cursor one column, and a. writes a dot and returns, so
  // three passes give dots at columns 1 to 3. A count of 0 still runs the group once, giving row
  // 2.
  run(rig, {"Ts:*2(w r);a A", "Ts:g0,1;*3(w r;a.);w r;a B", "Ts:g0,2;*0(a C)"});
  EXPECT_EQ(rig.row(0), "   A");
  EXPECT_EQ(rig.row(1), " ... B");
  EXPECT_EQ(rig.row(2), " C");
}

}  // namespace
}  // namespace qz

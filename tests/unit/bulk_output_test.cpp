// Text written in bulk (put_chars, whole-row scrolling and fills) against the same text
// written a character at a time: the same video memory, BIOS data area, cursor and
// transcript, in every mode, window and cursor position put_chars may meet.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "runtime/run_control.h"
#include "runtime/screen.h"
#include "test_support.h"

namespace qz {
namespace {

// Collects each character the screen reports to run.screen_chars, so both ways of writing can be
// compared.
struct Transcript : ScreenCharSink {
  std::string text;
  void screen_char(uint8_t c) override { text += char(c); }
};

// One rig's state after writing: everything put_char may touch.
struct Outcome {
  std::vector<uint8_t> video, bios_data;
  int16_t col, row;
  std::string transcript;
  bool video_changed;
};

using Arrange = std::function<void(Interpreter&)>;

// Every call builds a fresh Rig, so the two ways of writing start from identical state. The video
// version is read just before writing, so video_changed tells whether this text alone changed the
// screen.
Outcome write(const Arrange& setup, const std::string& text, bool bulk) {
  test::Rig rig;
  Transcript transcript;
  rig.in.run.screen_chars = &transcript;
  // Something on every row, so that scrolling shows.
  for (int r = 0; r < 25; ++r) {
    set_cursor(rig.in, 0, int16_t(r));
    for (char c : "row " + std::to_string(r) + " of the screen, ended well past column 40")
      put_char(rig.in, uint8_t(c));
  }
  set_cursor(rig.in, 0, 0);
  setup(rig.in);
  // Clears what the filler rows sent, so only the text under test is compared.
  transcript.text.clear();
  const uint64_t version = rig.machine->video().version();
  if (bulk) {
    put_chars(rig.in, {reinterpret_cast<const uint8_t*>(text.data()), text.size()});
  } else {
    for (char c : text) put_char(rig.in, uint8_t(c));
  }
  const uint8_t* memory = rig.machine->memory().data();
  // Also takes the 256 bytes from address 0x400, the BIOS data area.
  return {{memory + VIDEO_START, memory + VIDEO_END},
          {memory + 0x400, memory + 0x500},
          rig.in.screen.cursor_col,
          rig.in.screen.cursor_row,
          transcript.text,
          rig.machine->video().version() != version};
}

// The letters A to Z, over and over: 28 gives A to Z, then "AB".
std::string long_text(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += char('A' + i % 26);
  return s;
}

TEST(BulkOutput, SameAsOneCharacterAtATime) {
  const struct {
    const char* name;
    Arrange setup;
    std::string text;
  } cases[] = {
      {"a short line", [](Interpreter&) {}, "Hello, world"},
      {"to the right edge and on", [](Interpreter& in) { set_cursor(in, 30, 3); }, long_text(25)},
      {"scrolling from the bottom row", [](Interpreter& in) { set_cursor(in, 5, 24); },
       long_text(300)},
      {"line step 2", [](Interpreter& in) { in.screen.line_step = 2, set_cursor(in, 0, 22); },
       long_text(130)},
      {"control codes among glyphs", [](Interpreter& in) { set_cursor(in, 37, 23); },
       std::string("ab\rcd\nef\bgh\x0bij\tkl\x07\x01\x0e") + '\0' + "mn\x0fop\xb3\xffq" +
           long_text(45) + "\x0c" + "after the clear"},
      {"a window inside the screen",
       [](Interpreter& in) {
         auto& s = in.screen;
         // An 8-column window from column 2 to 9, so 70 letters wrap it many times and scroll it.
         s.win_left = 2, s.win_right = 9, s.win_top = 3, s.win_bottom = 6;
         set_cursor(in, 4, 5);
       },
       long_text(70) + "\r\b\bxy"},
      {"a one-row window",
       [](Interpreter& in) {
         in.screen.win_top = in.screen.win_bottom = 10;
         set_cursor(in, 35, 10);
       },
       long_text(90)},
      {"no scrolling (h)",
       [](Interpreter& in) {
         in.mods.h = true;
         set_cursor(in, 20, 24);
       },
       long_text(95)},
      {"a hidden page",
       [](Interpreter& in) {
         in.screen.write_page = 1;
         set_cursor(in, 0, 24);
       },
       long_text(100) + "\x0c" + "x"},
      {"a page beyond the mode's", [](Interpreter& in) { in.screen.write_page = 9; },
       long_text(50)},
      {"the cursor below the window",
       [](Interpreter& in) {
         in.screen.win_bottom = 20;
         set_cursor(in, 3, 23);
       },
       long_text(60)},
      {"the cursor above the window",
       [](Interpreter& in) {
         in.screen.win_top = 5;
         set_cursor(in, 3, 1);
       },
       long_text(60)},
      {"the cursor right of the window",
       [](Interpreter& in) {
         in.screen.win_right = 20;
         set_cursor(in, 30, 2);
       },
       long_text(60)},
      {"the cursor off the screen", [](Interpreter& in) { set_cursor(in, -3, -2); }, long_text(60)},
      {"a window wider than the screen",
       [](Interpreter& in) {
         in.screen.win_right = 60;
         set_cursor(in, 30, 24);
       },
       long_text(150)},
      {"80 columns, colours",
       [](Interpreter& in) {
         change_video_mode(in, 3);
         in.screen.attribute = 0x1E;
         set_cursor(in, 70, 24);
       },
       long_text(400)},
      {"80 columns, a window at the right",
       [](Interpreter& in) {
         change_video_mode(in, 3);
         in.screen.win_left = 40;
         set_cursor(in, 40, 24);
       },
       long_text(200)},
      {"a graphics mode", [](Interpreter& in) { change_video_mode(in, 4); }, long_text(100)},
      {"the planar mode", [](Interpreter& in) { change_video_mode(in, 16); }, long_text(100)},
      {"printer echo", [](Interpreter& in) { in.options.printer_echo = true; }, long_text(100)},
  };
  // Runs each case once a character at a time and once in bulk, then requires every part of the
  // outcome to match.
  for (const auto& c : cases) {
    const Outcome one = write(c.setup, c.text, false), bulk = write(c.setup, c.text, true);
    // The byte vectors are compared whole.
    EXPECT_TRUE(one.video == bulk.video) << c.name;
    EXPECT_TRUE(one.bios_data == bulk.bios_data) << c.name;
    EXPECT_EQ(one.col, bulk.col) << c.name;
    EXPECT_EQ(one.row, bulk.row) << c.name;
    EXPECT_EQ(one.transcript, bulk.transcript) << c.name;
    EXPECT_EQ(one.video_changed, bulk.video_changed) << c.name;
  }
}

// A scroll of whole rows moves and fills them as one block: the same as the scrolls of two
// windows that split the rows between them, which move row by row.
TEST(BulkOutput, WholeRowScrollsMatchRowByRowOnes) {
  for (uint8_t mode : {0, 3}) {
    for (bool up : {true, false}) {
      // The scrolled area spans rows 2 to 9, which is 8 rows. So the counts 7 and 8 meet the
      // window's edge, and 0 is included as well.
      for (uint8_t lines : {0, 1, 3, 7, 8}) {
        test::Rig whole, halves;
        for (test::Rig* rig : {&whole, &halves}) {
          rig->machine->video().set_mode(mode);
          const int cols = rig->machine->video().columns();
          for (int r = 0; r < 25; ++r) {
            for (int c = 0; c < cols; ++c) {
              // Each cell gets its own glyph and attribute, so any cell moved to the wrong place
              // shows. For example, row 1, column 2 holds attribute 3 and glyph 'f'.
              rig->machine->memory().write16(TEXT_SEG, uint16_t((r * cols + c) * 2),
                                             uint16_t((r + c) << 8 | ('a' + (r * 3 + c) % 26)));
            }
          }
        }
        const uint8_t right = uint8_t(whole.machine->video().columns() - 1);
        // One scroll of full-width rows, against the same rows split at column 10 into two
        // windows, which scroll row by row. Both fill with attribute 0x4F.
        whole.machine->video().scroll(up, lines, 0x4F, 2, 0, 9, right);
        halves.machine->video().scroll(up, lines, 0x4F, 2, 0, 9, 10);
        halves.machine->video().scroll(up, lines, 0x4F, 2, 11, 9, right);
        const uint8_t* a = whole.machine->memory().data();
        const uint8_t* b = halves.machine->memory().data();
        // Compares all of video memory, so writes outside the scrolled rows would show as well.
        EXPECT_TRUE(std::equal(a + VIDEO_START, a + VIDEO_END, b + VIDEO_START))
            << "mode " << int(mode) << (up ? " up " : " down ") << int(lines);
      }
    }
  }
}

}  // namespace
}  // namespace qz

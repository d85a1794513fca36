// Graphic text: glyphs drawn into video memory in each mode's layout, the character output
// while a graphics font is selected, and the glyph cursor.
#include "runtime/graphic_text.h"

#include <gtest/gtest.h>

#include <vector>

#include "machine/dos_memory.h"
#include "runtime/keyboard.h"
#include "runtime/screen.h"
#include "test_support.h"

namespace qz {
namespace {

constexpr std::array<uint8_t, 4> COLOURS = {0, 1, 2, 3};

// A GlyphRecord of one byte per row (4 pixels) written into the data segment.
uint16_t put_record(Machine& m, uint8_t width, std::vector<uint8_t> rows) {
  const uint16_t at = uint16_t(m.dos_memory().heap().allocate(uint32_t(rows.size() + 1)));
  m.memory().write8(DATA_SEG, at, width);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    m.memory().write8(DATA_SEG, uint16_t(at + 1 + i), rows[i]);
  }
  return at;
}

void set_mode(test::Rig& rig, uint8_t mode) {
  rig.machine->video().set_mode(mode);
  rig.in.screen.video_mode = mode;
}

uint8_t video(const test::Rig& rig, uint16_t segment, uint32_t offset) {
  return rig.machine->memory().read8(segment, uint16_t(offset));
}

// Row 0: pixel values 3 2 1 0; row 1: 1 0 0 3.
const std::vector<uint8_t> TWO_ROWS = {0xE4, 0x43};

TEST(DrawGlyph, ColourGraphicsInterleavesTheRowsAndPutsTwoBitsAPixel) {
  test::Rig rig;
  set_mode(rig, 4);
  const uint16_t r = put_record(*rig.machine, 4, TWO_ROWS);
  // From x = 5, y = 3: row 0 is an odd line, row 1 the even line below it.
  draw_glyph(rig.machine->video(), r, DATA_SEG, {0, 1, 2, 3}, 1, 2, GLYPH_DRAW, 4, 3, 5);
  EXPECT_EQ(video(rig, TEXT_SEG, 0x2000 + 80 + 1), 0x39);  // pixels 5, 6, 7: 3, 2, 1
  EXPECT_EQ(video(rig, TEXT_SEG, 0x2000 + 80 + 2), 0x00);  // pixel 8: transparent
  EXPECT_EQ(video(rig, TEXT_SEG, 2 * 80 + 1), 0x10);       // pixel 5 of line 4: 1
  EXPECT_EQ(video(rig, TEXT_SEG, 2 * 80 + 2), 0xC0);       // pixel 8: 3
}

TEST(DrawGlyph, DrawingReplacesThePixelsBitsAndTransparentPixelsKeepThem) {
  test::Rig rig;
  set_mode(rig, 5);
  rig.machine->memory().write8(TEXT_SEG, 0, 0xFF);
  const uint16_t r = put_record(*rig.machine, 4, {0x90});  // 2 1 0 0
  draw_glyph(rig.machine->video(), r, DATA_SEG, COLOURS, 1, 1, GLYPH_DRAW, 5, 0, 0);
  EXPECT_EQ(video(rig, TEXT_SEG, 0), 0x9F);
}

TEST(DrawGlyph, HighResolutionColourGraphicsTakesTheColoursLowBit) {
  test::Rig rig;
  set_mode(rig, 6);
  const uint16_t r = put_record(*rig.machine, 4, {0xE4});  // 3 2 1 0: colours 3, 2, 1
  draw_glyph(rig.machine->video(), r, DATA_SEG, COLOURS, 1, 1, GLYPH_DRAW, 6, 0, 6);
  EXPECT_EQ(video(rig, TEXT_SEG, 0), 0x02);  // pixel 6 on (3), pixel 7 off (2)
  EXPECT_EQ(video(rig, TEXT_SEG, 1), 0x80);  // pixel 8 on (1)
}

TEST(DrawGlyph, TwoColourModeSetsABitForEveryPixelOfTheRowBytes) {
  test::Rig rig;
  set_mode(rig, 17);
  // Width 0 and colours all 0: mode 17 draws the 8 pixels of the row bytes anyway.
  const uint16_t r = put_record(*rig.machine, 0, {0x41, 0x0C, 0x00, 0x00});
  draw_glyph(rig.machine->video(), r, DATA_SEG, {0, 0, 0, 0}, 2, 2, GLYPH_DRAW, 17, 10, 0);
  EXPECT_EQ(video(rig, GRAPHICS_SEG, 10 * 80), 0x92);  // 1 0 0 1 | 0 0 3 0
  EXPECT_EQ(video(rig, GRAPHICS_SEG, 11 * 80), 0x00);
}

TEST(DrawGlyph, TwoHundredFiftySixColoursSetsBytesFromTheColourTable) {
  test::Rig rig;
  set_mode(rig, 19);
  const uint16_t r = put_record(*rig.machine, 0, TWO_ROWS);
  draw_glyph(rig.machine->video(), r, DATA_SEG, {0, 40, 50, 60}, 1, 2, GLYPH_DRAW, 19, 7, 100);
  const uint32_t row0 = 7 * 320 + 100, row1 = 8 * 320 + 100;
  EXPECT_EQ(video(rig, GRAPHICS_SEG, row0), 60);
  EXPECT_EQ(video(rig, GRAPHICS_SEG, row0 + 1), 50);
  EXPECT_EQ(video(rig, GRAPHICS_SEG, row0 + 2), 40);
  EXPECT_EQ(video(rig, GRAPHICS_SEG, row0 + 3), 0);
  EXPECT_EQ(video(rig, GRAPHICS_SEG, row1), 40);
  EXPECT_EQ(video(rig, GRAPHICS_SEG, row1 + 3), 60);
}

TEST(DrawGlyph, DrawnTwiceWithXorLeavesTheScreenAsItWas) {
  for (uint8_t mode : {4, 5, 6, 17, 19}) {
    test::Rig rig;
    set_mode(rig, mode);
    Memory& mem = rig.machine->memory();
    const uint16_t segment = mode <= 6 ? TEXT_SEG : GRAPHICS_SEG;
    for (uint16_t i = 0; i < 8000; ++i) mem.write8(segment, i, uint8_t(i * 7));
    std::vector<uint8_t> before(8000);
    for (uint16_t i = 0; i < 8000; ++i) before[i] = mem.read8(segment, i);
    const uint16_t r = put_record(*rig.machine, 4, TWO_ROWS);
    draw_glyph(rig.machine->video(), r, DATA_SEG, {0, 9, 10, 11}, 1, 2, GLYPH_XOR, mode, 3, 2);
    bool changed = false;
    for (uint16_t i = 0; i < 8000; ++i) changed |= mem.read8(segment, i) != before[i];
    EXPECT_TRUE(changed) << "mode " << int(mode);
    draw_glyph(rig.machine->video(), r, DATA_SEG, {0, 9, 10, 11}, 1, 2, GLYPH_XOR, mode, 3, 2);
    for (uint16_t i = 0; i < 8000; ++i) {
      ASSERT_EQ(mem.read8(segment, i), before[i]) << "mode " << int(mode) << " byte " << i;
    }
  }
}

TEST(DrawGlyph, NothingIsDrawnWithoutPixelsOrInOtherModes) {
  struct Case {
    const char* name;
    uint8_t mode, width;
    uint16_t bytes_per_row, rows;
  };
  const Case cases[] = {
      {"width 0 in mode 4", 4, 0, 1, 2},
      {"width 0 in mode 6", 6, 0, 1, 2},
      {"no bytes per row", 19, 4, 0, 2},
      {"no rows", 19, 4, 1, 0},
      {"mode 12", 12, 4, 1, 2},
      {"a text mode", 3, 4, 1, 2},
      {"only the low 8 bits count", 19, 4, 0x100, 0x200},
  };
  for (const Case& c : cases) {
    test::Rig rig;
    set_mode(rig, c.mode);
    const uint16_t r = put_record(*rig.machine, c.width, {0xFF, 0xFF});
    draw_glyph(rig.machine->video(), r, DATA_SEG, COLOURS, c.bytes_per_row, c.rows, GLYPH_DRAW,
               c.mode, 0, 0);
    const auto video_bytes = rig.machine->memory().span(uint32_t(GRAPHICS_SEG) << 4, 0x10000);
    bool any = false;
    for (uint8_t b : video_bytes) any |= b != 0;
    for (uint16_t i = 0; i < 0x4000; ++i) any |= video(rig, TEXT_SEG, i) != 0 && c.mode != 3;
    EXPECT_FALSE(any) << c.name;
  }
}

TEST(DrawGlyph, Mode18IsDrawnOnItsFourHundredEightyLines) {
  test::Rig rig;
  set_mode(rig, 18);
  const uint16_t r = put_record(*rig.machine, 4, {0xFF, 0xFF, 0xFF, 0xFF});
  draw_glyph(rig.machine->video(), r, DATA_SEG, COLOURS, 1, 4, GLYPH_DRAW, 18, 478, 8);
  EXPECT_EQ(rig.machine->video().read_dot(0, 8, 478), 3);
  EXPECT_EQ(rig.machine->video().read_dot(0, 11, 479), 3);
  // The two rows below the screen went nowhere.
  for (uint32_t i = 480 * 80; i < 0x10000; ++i) ASSERT_EQ(video(rig, GRAPHICS_SEG, i), 0);
}

TEST(DrawGlyph, PlanarModesPutTheColoursInThePlanesAndRestoreTheRegisters) {
  for (uint8_t mode : {13, 14, 15, 16, 18}) {
    test::Rig rig;
    set_mode(rig, mode);
    Machine& m = *rig.machine;
    for (uint16_t y = 20; y < 24; ++y) {
      for (uint16_t x = 8; x < 24; ++x) m.video().write_dot(0, x, y, 7);
    }
    const uint8_t background = m.video().read_dot(0, 10, 21);
    const uint16_t r = put_record(m, 4, TWO_ROWS);  // 3 2 1 0 / 1 0 0 3
    const std::array<uint8_t, 4> colours = {0, 9, 4, 14};
    draw_glyph(m.video(), r, DATA_SEG, colours, 1, 2, GLYPH_DRAW, mode, 21, 10);
    auto dot = [&](uint16_t x, uint16_t y) { return m.video().read_dot(0, x, y); };
    EXPECT_EQ(dot(10, 21), 14) << int(mode);
    EXPECT_EQ(dot(11, 21), 4) << int(mode);
    EXPECT_EQ(dot(12, 21), 9) << int(mode);
    EXPECT_EQ(dot(13, 21), background) << int(mode);
    EXPECT_EQ(dot(10, 22), 9) << int(mode);
    EXPECT_EQ(dot(11, 22), background) << int(mode);
    EXPECT_EQ(dot(13, 22), 14) << int(mode);
    EXPECT_EQ(dot(9, 21), background) << int(mode);
    EXPECT_EQ(m.video().vga().graphics(8), 0xFF) << int(mode);
    EXPECT_EQ(m.video().vga().sequencer(2), 0x0F) << int(mode);
    EXPECT_EQ(m.video().vga().graphics(3), 0) << int(mode);
    EXPECT_EQ(m.video().vga().graphics(5), 0) << int(mode);

    // XOR flips the colour's planes; a second time takes the glyph away.
    draw_glyph(m.video(), r, DATA_SEG, colours, 1, 2, GLYPH_XOR, mode, 21, 10);
    EXPECT_EQ(dot(10, 21), 0) << int(mode);
    EXPECT_EQ(dot(11, 22), background) << int(mode);
    draw_glyph(m.video(), r, DATA_SEG, colours, 1, 2, GLYPH_XOR, mode, 21, 10);
    EXPECT_EQ(dot(10, 21), 14) << int(mode);
    EXPECT_EQ(m.video().vga().graphics(3), 0) << int(mode);
  }
}

TEST(DrawGlyph, PixelsPastTheRowBytesAreSpacing) {
  test::Rig rig;
  set_mode(rig, 4);
  // Width 7 over one byte of 4 pixels: the following byte (the next row) is not drawn
  // on this row.
  const uint16_t r = put_record(*rig.machine, 7, {0xFF, 0xFF});
  draw_glyph(rig.machine->video(), r, DATA_SEG, COLOURS, 1, 1, GLYPH_DRAW, 4, 0, 0);
  EXPECT_EQ(video(rig, TEXT_SEG, 0), 0xFF);
  EXPECT_EQ(video(rig, TEXT_SEG, 1), 0x00);
}

TEST(DrawGlyph, PixelsOffTheScreenAreNotDrawnElsewhere) {
  test::Rig rig;
  set_mode(rig, 19);
  const uint16_t r = put_record(*rig.machine, 4, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});
  // Rows 198 to 205 at x 318: only the two rows and two columns on the screen are drawn.
  draw_glyph(rig.machine->video(), r, DATA_SEG, COLOURS, 1, 8, GLYPH_DRAW, 19, 198, 318);
  int drawn = 0;
  for (uint32_t i = 0; i < 0x10000; ++i) drawn += video(rig, GRAPHICS_SEG, i) != 0;
  EXPECT_EQ(drawn, 4);
  EXPECT_EQ(video(rig, GRAPHICS_SEG, 199 * 320 + 319), 3);
  // Negative positions (as 16-bit values) are off the screen too.
  set_mode(rig, 4);
  draw_glyph(rig.machine->video(), r, DATA_SEG, COLOURS, 1, 8, GLYPH_DRAW, 4, uint16_t(-4),
             uint16_t(-2));
  drawn = 0;
  for (uint32_t i = 0; i < 0x4000; ++i) drawn += video(rig, TEXT_SEG, i) != 0;
  EXPECT_EQ(drawn, 4);  // rows 0 to 3, pixels 0 and 1 (one byte each)
  EXPECT_EQ(video(rig, TEXT_SEG, 0), 0xF0);
}

// Selects a font of 4-pixel glyphs, 2 rows, line height 10, made in a block of the data
// segment, whose offset it gives: the glyph of 'A' has width 3, that of 'B' width 4, and
// code 127 (the cursor) is one pixel. The other glyphs are empty, of width 0.
uint16_t select_small_font(test::Rig& rig, uint8_t extended = 0) {
  const uint16_t at = uint16_t(rig.machine->dos_memory().heap().allocate(32 + 256 * 3));
  uint8_t* f = rig.in.ds() + at;
  std::fill(f, f + 32 + 256 * 3, 0);
  f[0] = FONT_MAGIC, f[2] = 6, f[3] = 10, f[4] = 1, f[5] = 2, f[6] = extended;
  const int first = extended == FONT_EXTENDED ? 0 : 32;
  auto glyph = [&](int code, uint8_t width, uint8_t row0, uint8_t row1) {
    uint8_t* g = f + 32 + (code - first) * 3;
    g[0] = width, g[1] = row0, g[2] = row1;
  };
  glyph('A', 3, 0xFC, 0xCC);
  glyph('B', 4, 0x55, 0x55);
  if (extended == 0) glyph(127, 2, 0xC0, 0x00);
  GraphicsFont& font = rig.in.font;
  font = GraphicsFont{};
  font.font_offset = at;
  font.font_segment = DATA_SEG;
  font.bytes_per_row = 1;
  font.glyph_rows = 2;
  font.record_size = 3;
  font.line_height = font.row_pitch = 10;
  font.column_pitch = 6;
  font.first_code = uint16_t(first);
  font.code_mask = extended == FONT_EXTENDED ? 255 : 127;
  font.font_colours = {0, 1, 2, 3};
  return at;
}

TEST(GraphicText, CharactersAreDrawnAndMoveTheCursorByTheirWidth) {
  test::Rig rig;
  set_mode(rig, 19);
  select_small_font(rig);
  ScreenState& s = rig.in.screen;
  s.cursor_col = 10, s.cursor_row = 20;
  put_char(rig.in, 'A');
  put_char(rig.in, 'B');
  EXPECT_EQ(s.cursor_col, 17);
  EXPECT_EQ(video(rig, GRAPHICS_SEG, 20 * 320 + 10), 3);
  EXPECT_EQ(video(rig, GRAPHICS_SEG, 21 * 320 + 14), 1);  // B's row 1 from x = 13
  // Codes below the first code do nothing; 128 + 'A' is drawn as 'A', the code masked.
  put_char(rig.in, 7);
  put_char(rig.in, 0);
  put_char(rig.in, 128 + 'A');
  EXPECT_EQ(s.cursor_col, 20);
}

TEST(GraphicText, AnExtendedFontDrawsTheCodesBelow32) {
  test::Rig rig;
  set_mode(rig, 19);
  const uint16_t font = select_small_font(rig, FONT_EXTENDED);
  rig.machine->memory().write8(DATA_SEG, uint16_t(font + 32 + 7 * 3), 5);  // code 7: width 5
  put_char(rig.in, 7);
  EXPECT_EQ(rig.in.screen.cursor_col, 5);
  put_char(rig.in, 'A');
  EXPECT_EQ(rig.in.screen.cursor_col, 8);
}

TEST(GraphicText, CarriageReturnMovesByTheLineHeightAndScrollsInCells) {
  test::Rig rig;
  set_mode(rig, 4);
  select_small_font(rig);
  ScreenState& s = rig.in.screen;
  s.win_left = 2, s.win_top = 1, s.win_bottom = 5;
  s.cursor_col = 40, s.cursor_row = 8;
  put_char(rig.in, 13);
  EXPECT_EQ(s.cursor_col, 16);
  EXPECT_EQ(s.cursor_row, 18);
  // The greatest y is 5 * 8 + 7 - 10 = 37: from 28 the next line (38) is above it after
  // one scroll of a cell, 30.
  s.cursor_row = 28;
  put_char(rig.in, 13);
  EXPECT_EQ(s.cursor_row, 30);
  put_char(rig.in, 14);
  EXPECT_EQ(s.cursor_col, 16);
  EXPECT_EQ(s.cursor_row, 8);
}

TEST(GraphicText, AGlyphThatWouldPassTheRightEdgeStartsANewLine) {
  test::Rig rig;
  set_mode(rig, 4);
  select_small_font(rig);
  ScreenState& s = rig.in.screen;
  s.win_right = 3;  // the right limit is 24
  s.cursor_col = 21;
  put_char(rig.in, 'A');  // 21 + 3 is not beyond 24
  EXPECT_EQ(s.cursor_col, 24);
  EXPECT_EQ(s.cursor_row, 0);
  put_char(rig.in, 'B');
  EXPECT_EQ(s.cursor_col, 4);
  EXPECT_EQ(s.cursor_row, 10);
}

TEST(GraphicText, EraseStepsBackAndRemovesTheGlyph) {
  test::Rig rig;
  set_mode(rig, 19);
  select_small_font(rig);
  ScreenState& s = rig.in.screen;
  put_char(rig.in, 'A');
  put_char(rig.in, 'B');
  erase_char_graphic(rig.in, 7);  // a code without a glyph takes nothing back
  EXPECT_EQ(s.cursor_col, 7);
  erase_char_graphic(rig.in, 'B');
  EXPECT_EQ(s.cursor_col, 3);
  EXPECT_EQ(video(rig, GRAPHICS_SEG, 320 + 3), 0);
  EXPECT_EQ(video(rig, GRAPHICS_SEG, 0), 3);
  erase_char_graphic(rig.in, 'A');
  erase_char_graphic(rig.in, 'A');  // at the window's left edge: nothing
  EXPECT_EQ(s.cursor_col, 0);
  int drawn = 0;
  for (uint32_t i = 0; i < 0x10000; ++i) drawn += video(rig, GRAPHICS_SEG, i) != 0;
  EXPECT_EQ(drawn, 0);
}

TEST(GraphicText, TheCursorIsTheGlyphOfTheCursorKindXored) {
  test::Rig rig("", "x");
  set_mode(rig, 19);
  select_small_font(rig);
  ScreenState& s = rig.in.screen;
  s.cursor_col = 50, s.cursor_row = 60;
  s.cursor_kind = 127;
  toggle_cursor(rig.in);
  EXPECT_EQ(video(rig, GRAPHICS_SEG, 60 * 320 + 50), 3);
  toggle_cursor(rig.in);
  EXPECT_EQ(video(rig, GRAPHICS_SEG, 60 * 320 + 50), 0);
  // Mode 19's cell cursor bar is not drawn while a font is selected.
  EXPECT_EQ(get_key(rig.in), 'x');
  for (uint32_t i = 0; i < 0x10000; ++i) ASSERT_EQ(video(rig, GRAPHICS_SEG, i), 0);
  s.cursor_kind = 32;  // not above the first code: no cursor
  toggle_cursor(rig.in);
  EXPECT_EQ(video(rig, GRAPHICS_SEG, 60 * 320 + 50), 0);
}

TEST(GraphicText, CursorConversionUsesTheCellHeightOfTheMode) {
  struct Case {
    int16_t mode, height;
  };
  for (Case c : {Case{4, 8}, Case{13, 8}, Case{16, 14}, Case{17, 16}, Case{18, 16}}) {
    ScreenState s;
    s.video_mode = c.mode;
    s.cursor_col = 3, s.cursor_row = 2;
    cursor_to_pixels(s);
    EXPECT_EQ(s.cursor_col, 24);
    EXPECT_EQ(s.cursor_row, 2 * c.height);
    s.cursor_col = int16_t(s.cursor_col + 7), s.cursor_row = int16_t(s.cursor_row + c.height - 1);
    cursor_to_cells(s);
    EXPECT_EQ(s.cursor_col, 3);
    EXPECT_EQ(s.cursor_row, 2);
  }
}

}  // namespace
}  // namespace qz

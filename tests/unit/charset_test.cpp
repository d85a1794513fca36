// N: user glyphs for the codes 128 to 255, the key translation table, the text pitch and
// graphics fonts selected from variables, with the cursor between cells and pixels.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "expr/evaluator.h"
#include "expr/variable_store.h"
#include "interp/dispatcher.h"
#include "machine/dos_memory.h"
#include "runtime/graphic_text.h"
#include "runtime/screen.h"
#include "test_support.h"

namespace qz {
namespace {

struct CharsetRig : test::Rig {
  explicit CharsetRig(std::string keys = "") : test::Rig("", std::move(keys)) {}

  // Runs lines as a program to its end; the state of earlier runs stays.
  void run(std::initializer_list<std::string_view> lines) {
    set_program(test::join(lines));
    in.end_of_program = false;
    in.run.statement_budget = 100'000;
    try {
      dispatch_loop(in);
    } catch (const RunEnded&) {
    }
  }

  // The value of an expression, as a whole number.
  long value(std::string_view expression) {
    std::memset(in.line(), 0, ds::LINE_BUFFER_SIZE);
    std::memcpy(in.line(), expression.data(), expression.size());
    in.cursor = 0;
    in.no_patch = true;
    reset_scratch(in);
    EXPECT_TRUE(eval_expression(in)) << expression;
    return long(pop_number(in));
  }

  uint8_t ds_byte(uint32_t offset) { return machine->memory().read8(DATA_SEG, uint16_t(offset)); }

  // Writes bytes into the data segment from `offset`.
  void poke(uint32_t offset, const std::vector<uint8_t>& bytes) {
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      machine->memory().write8(DATA_SEG, uint16_t(offset + i), bytes[i]);
    }
  }

  // Makes f$ a string of 400 bytes holding a small font: glyphs of 4 pixels and 2 rows,
  // line height 10, column pitch 6; 'A' of width 3, every other glyph empty.
  void make_font(uint8_t magic = FONT_MAGIC) {
    run({"D:f$(400)"});
    const long text = value("off(f$)");
    std::vector<uint8_t> font(400, 0);
    font[0] = magic, font[2] = 6, font[3] = 10, font[4] = 1, font[5] = 2;
    const int a = 32 + ('A' - 32) * 3;
    font[a] = 3, font[a + 1] = 0xFC, font[a + 2] = 0xCC;
    poke(uint32_t(text), font);
  }

  bool font_selected() const { return graphics_font_selected(in); }
};

// --- user glyphs -------------------------------------------------------------------------

TEST(UserGlyphs, TheFirstDefinitionMakesTheTableFromTheLowerCodesAndPointsTheVectorAtIt) {
  CharsetRig rig;
  rig.run({"N:\x82 .../.../ ", "   ........  ././././ ////////", "........", "........",
           "//////// /....../", "T:after"});
  const Memory& mem = rig.machine->memory();
  const uint16_t table = mem.read16(0, 0x7C);
  EXPECT_EQ(table, rig.in.user_glyph_table);
  EXPECT_EQ(mem.read16(0, 0x7E), DATA_SEG);
  // Code 200 looks like code 72 until it is defined.
  for (int row = 0; row < 8; ++row) {
    EXPECT_EQ(rig.ds_byte(table + (200 - 128) * 8 + row),
              mem.read8(ROM_SEG, uint16_t(ROM_GLYPH_OFFSET + 72 * 8 + row)));
  }
  const std::vector<uint8_t> expected = {0x11, 0x00, 0x55, 0xFF, 0x00, 0x00, 0xFF, 0x81};
  for (int row = 0; row < 8; ++row) EXPECT_EQ(rig.ds_byte(table + 2 * 8 + row), expected[row]);
  // The lines the definition ran over were used up; the line after them ran.
  EXPECT_EQ(rig.row(0), "after");
}

TEST(UserGlyphs, ARowOfThreeDotsTwoSlashesAndThreeDotsIs0x18) {
  CharsetRig rig;
  rig.run({"N:\xC0 . . . / / . . . " + std::string(56, '.')});
  EXPECT_EQ(rig.ds_byte(rig.in.user_glyph_table + 64 * 8), 0x18);
  EXPECT_EQ(rig.ds_byte(rig.in.user_glyph_table + 64 * 8 + 1), 0x00);
}

TEST(UserGlyphs, ErrorsKeepTheRowsCompletedBefore) {
  CharsetRig rig;
  rig.in.options.silent_errors = true;
  rig.run({"N:\x90 ////////////////"});
  rig.run({"N:\x90 ........ ...x...."});  // row 0 is stored, row 1 is not
  const uint16_t glyph = uint16_t(rig.in.user_glyph_table + 16 * 8);
  EXPECT_EQ(rig.ds_byte(glyph), 0x00);
  EXPECT_EQ(rig.ds_byte(glyph + 1), 0xFF);
  EXPECT_TRUE(rig.in.error);

  rig.in.error = false;
  rig.run({"N:a ////////"});  // a code below 128
  EXPECT_TRUE(rig.in.error);
  EXPECT_EQ(rig.ds_byte(glyph), 0x00);
}

TEST(UserGlyphs, TheEndOfTheProgramEndsTheDefinition) {
  CharsetRig rig;
  rig.run({"N:\x81 //////// ////////", "//"});
  const uint16_t glyph = uint16_t(rig.in.user_glyph_table + 8);
  EXPECT_EQ(rig.ds_byte(glyph + 1), 0xFF);
  EXPECT_NE(rig.ds_byte(glyph + 2), 0xFF);  // still the glyph of code 1
  EXPECT_FALSE(rig.in.error);
}

TEST(UserGlyphs, NoRoomForTheTableIsAnXspaceError) {
  CharsetRig rig;
  while (rig.machine->dos_memory().heap().allocate(256) != 0) {
  }
  rig.in.options.silent_errors = true;
  rig.run({"N:\x81 ////////"});
  EXPECT_TRUE(rig.in.error);
  EXPECT_EQ(rig.in.user_glyph_table, 0);
  EXPECT_EQ(rig.machine->memory().read16(0, 0x7C), 0);
}

// --- key translation ---------------------------------------------------------------------

TEST(KeyTable, PairsMapKeysAndTheXModifierReadsThemUntranslated) {
  CharsetRig rig("abcabc");
  // Each A s: shows the key it got.
  rig.run({"Nx: 97,98; 98 , 99  99,100", "As:", "As:", "Axs:", "T:"});
  EXPECT_EQ(rig.row(0), "bcc");
  rig.run({"Nxs:", "As:", "Nx: 98,65", "As:", "T:"});
  EXPECT_EQ(rig.row(1), "aA");
}

TEST(KeyTable, WithoutSEarlierEntriesStay) {
  CharsetRig rig;
  rig.run({"Nx: 1,2", "Nx: 3,4"});
  EXPECT_EQ(rig.ds_byte(rig.in.key_table + 1), 2);
  EXPECT_EQ(rig.ds_byte(rig.in.key_table + 3), 4);
  EXPECT_EQ(rig.ds_byte(rig.in.key_table + 5), 5);
  rig.run({"Nx: (256+7),(1+2)*100"});  // both values taken AND 255
  EXPECT_EQ(rig.ds_byte(rig.in.key_table + 7), 300 & 0xFF);
}

TEST(KeyTable, SomethingThatIsNoValueIsASyntaxErrorNotAnEndlessLoop) {
  const char* lines[] = {"Nx: 97,98 ?", "Nx: 99", "Nx: 97,", "Nx: ,5"};
  for (const char* line : lines) {
    CharsetRig rig;
    rig.in.options.silent_errors = true;
    rig.run({line});
    EXPECT_TRUE(rig.in.error) << line;
    EXPECT_EQ(rig.in.run.statement_budget, 100'000u - 2) << line;  // the line and the end
    EXPECT_EQ(rig.ds_byte(rig.in.key_table + 99), 99) << line;
  }
}

// --- text pitch --------------------------------------------------------------------------

TEST(TextPitch, RowsThenColumnsAtLeastOne) {
  CharsetRig rig;
  rig.run({"Nh: 10,6"});
  EXPECT_EQ(rig.in.font.row_pitch, 10);
  EXPECT_EQ(rig.in.font.column_pitch, 6);
  rig.run({"Nh: 0,0"});
  EXPECT_EQ(rig.in.font.row_pitch, 1);
  EXPECT_EQ(rig.in.font.column_pitch, 1);
}

TEST(TextPitch, ThePlacingCommandCountsInPitchesFromTheWindowCorner) {
  CharsetRig rig;
  rig.make_font();
  rig.run({"Ts:m4;v 2,30,3,20", "Ns: f$", "Nh: 12,5", "Ts:g3,2"});
  EXPECT_EQ(rig.in.screen.cursor_col, 2 * 8 + 3 * 5);
  EXPECT_EQ(rig.in.screen.cursor_row, 3 * 8 + 2 * 12);
  rig.run({"Ts:g100,100"});  // held to the window's last pixels
  EXPECT_EQ(rig.in.screen.cursor_col, 30 * 8 + 7);
  EXPECT_EQ(rig.in.screen.cursor_row, 20 * 8 + 7);
}

// --- graphics fonts ----------------------------------------------------------------------

TEST(GraphicsFont, SelectingReadsTheHeaderAndTheColours) {
  CharsetRig rig;
  rig.make_font();
  rig.run({"Ts:m19", "Ns: f$, 40, 50,60"});
  const GraphicsFont& f = rig.in.font;
  ASSERT_TRUE(rig.font_selected());
  EXPECT_EQ(f.font_offset, rig.value("off(f$)"));
  EXPECT_EQ(f.font_segment, DATA_SEG);
  EXPECT_EQ(f.column_pitch, 6);
  EXPECT_EQ(f.row_pitch, 10);
  EXPECT_EQ(f.line_height, 10);
  EXPECT_EQ(f.bytes_per_row, 1);
  EXPECT_EQ(f.glyph_rows, 2);
  EXPECT_EQ(f.record_size, 3);
  EXPECT_EQ(f.first_code, 32);
  EXPECT_EQ(f.code_mask, 127);
  EXPECT_EQ(f.font_colours, (std::array<uint8_t, 4>{0, 40, 50, 60}));
  EXPECT_EQ(rig.in.screen.cursor_kind, 127);
  rig.run({"Ns: f$", "T:#9"});  // the colours start again from 1, 2, 3; # sets colour 3
  EXPECT_EQ(f.font_colours, (std::array<uint8_t, 4>{0, 1, 2, 9}));
}

TEST(GraphicsFont, TypedTextIsDrawnFromTheFont) {
  CharsetRig rig;
  rig.make_font();
  rig.run({"Ts:m19", "Ns: f$,0,0,44", "Ts:g1,1", "Th:AA"});
  const Memory& mem = rig.machine->memory();
  // Column 1 is 6 pixels in, row 1 is 10 down; the second A follows 3 pixels on.
  EXPECT_EQ(mem.read8(GRAPHICS_SEG, 10 * 320 + 6), 44);
  EXPECT_EQ(mem.read8(GRAPHICS_SEG, 11 * 320 + 7), 0);
  EXPECT_EQ(mem.read8(GRAPHICS_SEG, 11 * 320 + 9), 44);
  EXPECT_EQ(rig.in.screen.cursor_col, 12);
}

TEST(GraphicsFont, TheCursorMovesToPixelsAndBackWithTheCellHeightOfTheMode) {
  struct Case {
    const char* mode;
    int16_t height;
  };
  for (Case c : {Case{"m13", 8}, Case{"m16", 14}, Case{"m17", 16}}) {
    CharsetRig rig;
    rig.make_font();
    rig.run({std::string("Ts:") + c.mode + ";g3,2", "Ns: f$"});
    EXPECT_EQ(rig.in.screen.cursor_col, 24) << c.mode;
    EXPECT_EQ(rig.in.screen.cursor_row, 2 * c.height) << c.mode;
    rig.run({"Ns: f$"});  // a font selected again keeps the pixels
    EXPECT_EQ(rig.in.screen.cursor_col, 24) << c.mode;
    rig.run({"Ns:"});
    EXPECT_FALSE(rig.font_selected());
    EXPECT_EQ(rig.in.screen.cursor_col, 3) << c.mode;
    EXPECT_EQ(rig.in.screen.cursor_row, 2) << c.mode;
    EXPECT_EQ(rig.in.screen.cursor_kind, 95);
  }
}

TEST(GraphicsFont, InATextModeTheFontIsDroppedAndTheCursorStays) {
  CharsetRig rig;
  rig.make_font();
  rig.run({"Ts:g3,2", "Ns: f$"});
  EXPECT_FALSE(rig.font_selected());
  EXPECT_EQ(rig.in.screen.cursor_col, 3);
  EXPECT_EQ(rig.in.screen.cursor_row, 2);
}

TEST(GraphicsFont, FailuresLeaveTheFontOffAndTheCursorInCells) {
  struct Case {
    const char* name;
    std::string line;
    bool error;
  };
  const Case cases[] = {
      {"a number", "Ns: n", true},
      {"not a font", "Ns: g$", true},
      {"no name", "Ns: 5", false},
  };
  for (const Case& c : cases) {
    CharsetRig rig;
    rig.in.options.silent_errors = true;
    rig.make_font();
    rig.run({"D:g$(40)", "C:g$=hello", "C:n=1", "Ts:m4;g3,2", "Ns: f$", c.line});
    EXPECT_FALSE(rig.font_selected()) << c.name;
    EXPECT_EQ(rig.in.error, c.error) << c.name;
    EXPECT_EQ(rig.in.screen.cursor_col, 3) << c.name;
    EXPECT_EQ(rig.in.screen.cursor_row, 2) << c.name;
  }
}

TEST(GraphicsFont, AModeChangeDropsTheFont) {
  CharsetRig rig;
  rig.make_font();
  rig.run({"Ts:m4;g3,2", "Ns: f$", "Ts:m4?"});
  EXPECT_FALSE(rig.font_selected());
  // The same mode again: no mode change, and the cursor is in cells again.
  EXPECT_EQ(rig.in.screen.cursor_col, 3);
  EXPECT_EQ(rig.in.screen.cursor_row, 2);
  rig.run({"Ns: f$", "Ts:m19"});
  EXPECT_FALSE(rig.font_selected());
}

TEST(GraphicsFont, BackspaceInAnAnswerRemovesTheGlyph) {
  CharsetRig rig("AAA{Bksp}{Enter}");
  rig.make_font();
  rig.run({"Ts:m19", "Ns: f$", "Ah:"});
  const Memory& mem = rig.machine->memory();
  EXPECT_EQ(mem.read8(GRAPHICS_SEG, 3), 3);  // the second A
  EXPECT_EQ(mem.read8(GRAPHICS_SEG, 6), 0);  // the third, taken back
  EXPECT_EQ(mem.read8(GRAPHICS_SEG, 320 + 6), 0);
  EXPECT_EQ(rig.in.screen.cursor_col, 6);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(rig.in.answer())), "AA");
}

TEST(GraphicsFont, AFontLoadedIntoABlockIsReadAfterItsName) {
  std::ifstream file(QZ_EXAMPLE_FONT, std::ios::binary);
  ASSERT_TRUE(file) << QZ_EXAMPLE_FONT;
  const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(file), {}};
  CharsetRig rig;
  rig.run({"C:font=0"});
  // What loading a file into a block gives: the name, then the file from byte 16.
  const uint16_t block = rig.machine->dos_memory().alloc_block(uint32_t(bytes.size() + 32) / 16);
  Memory& mem = rig.machine->memory();
  for (std::size_t i = 0; i < bytes.size(); ++i) mem.write8(block, uint16_t(16 + i), bytes[i]);
  for (uint16_t i = 0; i < VARIABLE_SLOTS; ++i) {
    VariableEntry e = variable_entry(rig.in, i);
    if (std::strcmp(e.name(), "font") != 0) continue;
    e.set_kind(VAR_BLOCK);
    e.set_text(block);
  }
  rig.run({"Ts:m4", "Ns: font", "Th:Hi!"});
  const GraphicsFont& f = rig.in.font;
  EXPECT_EQ(f.font_segment, block);
  EXPECT_EQ(f.font_offset, 16);
  EXPECT_EQ(f.glyph_rows, 13);
  EXPECT_EQ(f.bytes_per_row, 2);
  // H, i and ! side by side, each as wide as its ink and one blank column.
  EXPECT_EQ(rig.in.screen.cursor_col, 7 + 6 + 2);
  // Row 2 of the H: its two stems, pixels 0 and 5, in colour 3.
  EXPECT_EQ(mem.read8(TEXT_SEG, 80), 0xC0);
  EXPECT_EQ(mem.read8(TEXT_SEG, 81), 0x30);
}

}  // namespace
}  // namespace qz

// The BIOS video services of the graphics modes: dots, characters, scrolling and the colour
// services, for each family of modes.
#include <gtest/gtest.h>

#include <string>

#include "machine/fonts.h"
#include "machine/machine.h"

namespace qz {
namespace {

TEST(VideoDots, EachFamilyStoresTheDotWhereItsLayoutSays) {
  // Each case: a mode, a dot, the colour read back, and one byte of memory that holds it
  // (segment B800h or A000h, or plane `plane` when it is not -1).
  struct Case {
    uint8_t mode;
    uint16_t x, y;
    uint8_t colour, read;
    uint16_t segment, offset;
    int plane;
    uint8_t byte;
  };
  const Case cases[] = {
      {4, 5, 3, 2, 2, TEXT_SEG, 0x2000 + 80 + 1, -1, 0x20},  // odd line, second pixel of a byte
      {4, 0, 0, 7, 3, TEXT_SEG, 0, -1, 0xC0},                // the mode keeps two bits
      {6, 9, 2, 1, 1, TEXT_SEG, 80 + 1, -1, 0x40},
      {13, 10, 1, 0x0B, 0x0B, GRAPHICS_SEG, 40 + 1, 3, 0x20},
      {13, 10, 1, 0x0B, 0x0B, GRAPHICS_SEG, 40 + 1, 2, 0x00},
      {16, 639, 349, 9, 9, GRAPHICS_SEG, 349 * 80 + 79, 0, 0x01},
      {18, 639, 479, 15, 15, GRAPHICS_SEG, 479 * 80 + 79, 2, 0x01},
      {17, 3, 0, 1, 1, GRAPHICS_SEG, 0, 3, 0x10},  // the two-colour mode sets every plane
      {19, 319, 199, 100, 100, GRAPHICS_SEG, 63999, -1, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("mode " + std::to_string(c.mode) + " plane " + std::to_string(c.plane));
    Machine m;
    m.video().set_mode(c.mode);
    m.video().write_dot(0, c.x, c.y, c.colour);
    EXPECT_EQ(m.video().read_dot(0, c.x, c.y), c.read);
    const uint8_t byte = c.plane < 0 ? m.memory().read8(c.segment, c.offset)
                                     : m.video().vga().plane(c.plane)[c.offset];
    EXPECT_EQ(byte, c.byte);
  }
}

TEST(VideoDots, Bit7XorsAndTwiceRestores) {
  struct Case {
    uint8_t mode;
    uint8_t first, second, read;
  };
  const Case cases[] = {
      {4, 3, 0x81, 2}, {6, 1, 0x81, 0}, {13, 0x0B, 0x83, 0x08}, {18, 5, 0x8F, 10}, {17, 1, 0x81, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.mode));
    Machine m;
    m.video().set_mode(c.mode);
    m.video().write_dot(0, 7, 7, c.first);
    m.video().write_dot(0, 7, 7, c.second);
    EXPECT_EQ(m.video().read_dot(0, 7, 7), c.read);
    m.video().write_dot(0, 7, 7, c.second);
    EXPECT_EQ(m.video().read_dot(0, 7, 7), c.first);
  }
}

// Mode 19 has 256 colours: the whole byte is the colour, and bit 7 asks for no XOR.
TEST(VideoDots, Mode19TakesTheWholeByte) {
  Machine m;
  m.video().set_mode(19);
  m.video().write_dot(0, 7, 7, 0x48);
  m.video().write_dot(0, 7, 7, 0x8F);
  EXPECT_EQ(m.video().read_dot(0, 7, 7), 0x8F);
  EXPECT_EQ(m.memory().read8(0xA000, 7 * 320 + 7), 0x8F);
  // XOR asked for apart from the colour XORs the whole byte.
  m.video().draw_dot(0, 7, 7, 0x81, true);
  EXPECT_EQ(m.video().read_dot(0, 7, 7), 0x0E);
}

TEST(VideoDots, OutsideTheScreenNothingIsDrawn) {
  Machine m;
  m.video().set_mode(13);
  const uint64_t version = m.video().version();
  m.video().write_dot(0, 320, 0, 15);
  m.video().write_dot(0, 0, 200, 15);
  m.video().write_dot(0, 0xFFFF, 0xFFFF, 15);
  m.video().write_dot(8, 0, 0, 15);  // mode 13 has pages 0 to 7
  EXPECT_EQ(m.video().version(), version);
  EXPECT_EQ(m.video().read_dot(0, 320, 0), 0);
  // Page 1 lies 2000h further in each plane.
  m.video().write_dot(1, 8, 0, 1);
  EXPECT_EQ(m.video().vga().plane(0)[0x2001], 0x80);
  EXPECT_EQ(m.video().read_dot(1, 8, 0), 1);
  EXPECT_EQ(m.video().read_dot(0, 8, 0), 0);
  // Text modes have no dots.
  m.video().set_mode(3);
  m.video().write_dot(0, 0, 0, 15);
  EXPECT_EQ(m.video().read_dot(0, 0, 0), 0);
  EXPECT_EQ(m.video().cell(0, 0, 0).first, ' ');
}

// The dots of a cell as glyph lines (bit 7 the leftmost), set where the dot has `colour`.
std::string cell_lines(Machine& m, int row, int col, int height, uint8_t colour) {
  std::string lines;
  for (int y = 0; y < height; ++y) {
    uint8_t bits = 0;
    for (int x = 0; x < 8; ++x) {
      const uint8_t dot = m.video().read_dot(0, uint16_t(col * 8 + x), uint16_t(row * height + y));
      if (dot == colour)
        bits |= uint8_t(0x80 >> x);
      else if (dot != 0)
        return "stray colour " + std::to_string(dot);
    }
    lines += char(bits);
  }
  return lines;
}

std::string glyph_lines(const uint8_t* glyph, int height) {
  return std::string(reinterpret_cast<const char*>(glyph), std::size_t(height));
}

TEST(VideoChars, GlyphsOfTheModesCellHeight) {
  struct Case {
    uint8_t mode;
    uint8_t code;
    int height;
    const uint8_t* glyph;
  };
  const Case cases[] = {
      {4, 'A', 8, fonts::GLYPHS_8['A']},      {6, 'g', 8, fonts::GLYPHS_8['g']},
      {13, 0x80, 8, fonts::GLYPHS_8[0x80]},   {14, 'Q', 8, fonts::GLYPHS_8['Q']},
      {16, 'A', 14, fonts::GLYPHS_14['A']},   {15, 'A', 14, fonts::GLYPHS_14['A']},
      {18, 0xDB, 16, fonts::GLYPHS_16[0xDB]}, {17, 'y', 16, fonts::GLYPHS_16['y']},
      {19, 'A', 8, fonts::GLYPHS_8['A']},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.mode));
    Machine m;
    m.video().set_mode(c.mode);
    // A colour the mode can show: 1 in the two-colour modes and for mode 15's plane 0.
    const uint8_t colour = (c.mode == 6 || c.mode == 17 || c.mode == 15) ? 1 : 3;
    m.video().set_cursor(0, 2, 3);
    m.video().write_char(0, c.code, colour, 1);
    EXPECT_EQ(cell_lines(m, 2, 3, c.height, colour), glyph_lines(c.glyph, c.height));
    EXPECT_EQ(m.video().cell(0, 2, 3).first, c.code);
    // Bit 7 of the attribute XORs: the same character again removes it.
    if (c.mode != 19) {
      m.video().write_char(0, c.code, uint8_t(colour | 0x80), 1);
      EXPECT_EQ(cell_lines(m, 2, 3, c.height, colour), std::string(std::size_t(c.height), '\0'));
    }
  }
}

TEST(VideoChars, DrawingOverwritesTheCellAndXorKeepsIt) {
  Machine m;
  m.video().set_mode(13);
  m.video().set_cursor(0, 0, 0);
  m.video().write_char(0, 0xDB, 4, 1);  // a full block in red
  m.video().write_char(0, ' ', 2, 1);   // a blank clears the cell
  EXPECT_EQ(m.video().read_dot(0, 3, 3), 0);
  m.video().write_char(0, 0xDB, 4, 1);
  m.video().write_char(0, 0xDB, 0x82, 1);  // XOR green onto red
  EXPECT_EQ(m.video().read_dot(0, 3, 3), 6);
  // Mode 19 takes the whole attribute as the colour.
  m.video().set_mode(19);
  m.video().write_char(0, 0xDB, 0xC8, 2);
  EXPECT_EQ(m.video().read_dot(0, 0, 0), 0xC8);
  EXPECT_EQ(m.video().read_dot(0, 15, 7), 0xC8);  // count 2 fills the next cell too
}

// A cell's character is what its dots show: drawn, XORed on and away, drawn over, and the
// software cursor (a mark) never; a mode without a picture keeps what was written.
TEST(VideoChars, TheCellsCharacterFollowsTheDots) {
  Machine m;
  BiosVideo& v = m.video();
  v.set_mode(13);
  const auto at = [&v](int col) { return v.cell(0, 0, col).first; };
  v.set_cursor(0, 0, 0);
  v.write_char(0, 'A', 2, 1);
  v.set_cursor(0, 0, 1);
  v.write_char(0, 'B', 0x83, 1);  // XORed onto a blank cell
  v.set_cursor(0, 0, 2);
  v.write_char(0, '_', 0x83, 1, CharKind::Mark);
  EXPECT_EQ(at(0), 'A');
  EXPECT_EQ(at(1), 'B');
  EXPECT_EQ(at(2), 0);
  v.set_cursor(0, 0, 0);
  v.write_char(0, '_', 0x83, 1, CharKind::Mark);  // an underline leaves the character seen
  EXPECT_EQ(at(0), 'A');
  v.write_char(0, '_', 0x83, 1, CharKind::Mark);
  EXPECT_EQ(at(0), 'A');
  v.write_char(0, 'C', 0x81, 1);  // another character XORed on: neither shows ...
  EXPECT_EQ(at(0), 0);
  v.write_char(0, 'C', 0x81, 1);  // ... until it is XORed away again
  EXPECT_EQ(at(0), 'A');
  v.set_cursor(0, 0, 1);
  v.write_char(0, 'B', 0x83, 1);  // XORed away
  EXPECT_EQ(at(1), 0);
  v.draw_dot(0, 3, 3, 5, false);  // one dot drawn over the character
  EXPECT_EQ(at(0), 0);
  // A mode number the adapter does not have keeps the characters written to it.
  v.set_mode(9);
  v.write_char(0, 'D', 7, 1);
  EXPECT_EQ(at(0), 'D');
}

// The graphics modes of one page draw the characters of every page on it, at the cursor of
// the page given; the modes of several pages keep each page's characters apart.
TEST(VideoChars, OnePageModesDrawEveryPagesCharacters) {
  for (const uint8_t mode : {4, 19, 13}) {
    SCOPED_TRACE(int(mode));
    Machine m;
    BiosVideo& v = m.video();
    v.set_mode(mode);
    v.set_cursor(1, 2, 3);
    v.write_char(1, 'E', 3, 1);
    const bool one_page = v.pages() == 1;
    EXPECT_EQ(v.cell(0, 2, 3).first, one_page ? 'E' : 0);
    EXPECT_EQ(v.read_dot(0, 3 * 8 + 1, 2 * 8 + 1) != 0, one_page);
    if (!one_page) {
      EXPECT_EQ(v.cell(1, 2, 3).first, 'E');
    }
  }
}

TEST(VideoChars, UpperCodesOfTheColourModesComeFromVector1F) {
  Machine m;
  Memory& mem = m.memory();
  m.video().set_mode(4);
  m.video().set_cursor(0, 0, 0);
  m.video().write_char(0, 0x81, 3, 1);
  // No table set: the machine's own glyph.
  EXPECT_EQ(cell_lines(m, 0, 0, 8, 3), glyph_lines(fonts::GLYPHS_8[0x81], 8));
  // A table at 2000:0010: code 81h is its second glyph.
  const uint8_t pattern[8] = {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81};
  for (int i = 0; i < 8; ++i) mem.write8(0x2000, uint16_t(0x10 + 8 + i), pattern[i]);
  mem.write16(0, 0x7C, 0x0010);
  mem.write16(0, 0x7E, 0x2000);
  for (uint8_t mode : {4, 6}) {
    SCOPED_TRACE(int(mode));
    m.video().set_mode(mode);
    m.video().write_char(0, 0x81, 1, 1);
    EXPECT_EQ(cell_lines(m, 0, 0, 8, 1), glyph_lines(pattern, 8));
    m.video().write_char(0, 'A', 1, 1);  // codes below 128 stay the machine's
    EXPECT_EQ(cell_lines(m, 0, 0, 8, 1), glyph_lines(fonts::GLYPHS_8['A'], 8));
  }
  // The EGA and VGA modes have glyphs for all codes.
  m.video().set_mode(13);
  m.video().write_char(0, 0x81, 1, 1);
  EXPECT_EQ(cell_lines(m, 0, 0, 8, 1), glyph_lines(fonts::GLYPHS_8[0x81], 8));
}

TEST(VideoChars, TeletypeDrawsAndScrollsThePixels) {
  Machine m;
  m.video().set_mode(18);
  m.video().set_cursor(0, 29, 0);
  m.video().teletype('A', 2);
  EXPECT_EQ(cell_lines(m, 29, 0, 16, 2), glyph_lines(fonts::GLYPHS_16['A'], 16));
  m.video().teletype(10);  // past the bottom: everything moves up a line
  EXPECT_EQ(cell_lines(m, 28, 0, 16, 2), glyph_lines(fonts::GLYPHS_16['A'], 16));
  EXPECT_EQ(cell_lines(m, 29, 0, 16, 2), std::string(16, '\0'));
  EXPECT_EQ(m.video().cell(0, 28, 0).first, 'A');
}

TEST(VideoScroll, GraphicsModesMovePixelLinesOfTheWindow) {
  for (uint8_t mode : {4, 6, 13, 16, 18, 19}) {
    SCOPED_TRACE(int(mode));
    Machine m;
    m.video().set_mode(mode);
    const int h = m.video().char_height();
    for (int row = 0; row < 3; ++row) {
      m.video().set_cursor(0, uint8_t(row), 0);
      m.video().write_char(0, 0xDB, 1, 2);  // columns 0 and 1 of rows 0 to 2
    }
    // Up one line in the window of columns 1 to 5, rows 1 to 3: column 0 stays.
    m.video().scroll(true, 1, 0, 1, 1, 3, 5);
    EXPECT_EQ(m.video().read_dot(0, 8, uint16_t(h)), 1);          // row 2 moved to row 1
    EXPECT_EQ(m.video().read_dot(0, 8, uint16_t(2 * h + 1)), 0);  // row 2 cleared
    EXPECT_EQ(m.video().read_dot(0, 0, uint16_t(2 * h)), 1);      // column 0 untouched
    EXPECT_EQ(m.video().cell(0, 1, 1).first, 0xDB);
    EXPECT_EQ(m.video().cell(0, 2, 1).first, 0);
    // Down two lines with colour 1 filling the lines that open.
    m.video().scroll(false, 2, 1, 0, 1, 3, 1);
    EXPECT_EQ(m.video().read_dot(0, 8, uint16_t(3 * h)), 1);  // row 1 moved to row 3
    EXPECT_EQ(m.video().read_dot(0, 15, 0), 1);               // filled
    EXPECT_EQ(m.video().read_dot(0, 16, 0), 0);               // outside the window
    // Line count 0 clears the window.
    m.video().scroll(true, 0, 0, 0, 0, 24, 39);
    EXPECT_EQ(m.video().read_dot(0, 0, 0), 0);
    EXPECT_EQ(m.video().read_dot(0, 8, uint16_t(3 * h)), 0);
  }
}

TEST(VideoBios, GeometryDoesNotComeFromTheDataAreaProgramsCanWrite) {
  Machine m;
  for (uint8_t mode : {3, 18}) {
    SCOPED_TRACE(int(mode));
    m.video().set_mode(mode);
    m.memory().write16(BIOS_DATA_SEG, bda::COLUMNS, 0);
    m.memory().write16(BIOS_DATA_SEG, bda::PAGE_SIZE, 0xFFFF);
    m.memory().write8(BIOS_DATA_SEG, bda::ROWS, 0xFF);
    m.video().set_cursor(0, 0xFF, 0xFF);  // far outside the screen
    m.video().write_char(0, 'x', 7, 3);
    m.video().teletype('y');
    m.video().scroll(true, 1, 7, 0, 0, 0xFF, 0xFF);
    EXPECT_EQ(m.video().columns(), 80);
    EXPECT_EQ(m.video().rows(), mode == 3 ? 25 : 30);
  }
}

TEST(VideoPalette, ServicesReachTheAdapter) {
  Machine m;
  m.video().set_mode(4);
  // Mode 4: palette 1, bright. Palette 0 keeps the brightness; bit 4 of the background sets it.
  EXPECT_EQ(m.video().vga().palette_register(1), 0x3B);
  m.video().select_cga_palette(0);
  EXPECT_EQ(m.video().vga().palette_register(3), 0x3E);
  m.video().set_background(0x01);
  EXPECT_EQ(m.video().vga().palette_register(0), 0x01);
  EXPECT_EQ(m.video().vga().overscan(), 0x01);
  EXPECT_EQ(m.video().vga().palette_register(3), 0x14);  // brown: not bright now
  EXPECT_EQ(m.memory().read8(BIOS_DATA_SEG, bda::CGA_PALETTE), 0x01);
  // Text modes: the background service sets the border only.
  m.video().set_mode(3);
  m.video().set_background(0x0E);
  EXPECT_EQ(m.video().vga().overscan(), 0x3E);
  EXPECT_EQ(m.video().vga().palette_register(0), 0);
  m.video().select_cga_palette(1);  // not in a text mode
  EXPECT_EQ(m.video().vga().palette_register(1), 0x01);
  // The palette registers, overscan and colour registers.
  m.video().set_mode(18);
  m.video().set_background(0x06);
  EXPECT_EQ(m.video().vga().palette_register(0), 0x14);
  m.video().set_palette_register(5, 0xFF);
  EXPECT_EQ(m.video().vga().palette_register(5), 0x3F);
  m.video().set_palette_register(16, 0x08);  // not a palette register: ignored
  EXPECT_EQ(m.video().vga().attribute_register(16), 0x01);
  m.video().set_overscan(0x22);
  EXPECT_EQ(m.video().vga().overscan(), 0x22);
  m.video().set_dac(200, 70, 1, 2);
  EXPECT_EQ(m.video().vga().dac(200), (DacColour{6, 1, 2}));
}

}  // namespace
}  // namespace qz

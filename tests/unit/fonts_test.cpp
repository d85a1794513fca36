// Glyph tables generated from the console fonts.
#include "machine/fonts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstddef>
#include <set>
#include <span>
#include <string>
#include <vector>

namespace qz {
namespace {

using Rows = std::span<const uint8_t>;

// Picks the table by height; any height other than 8 or 14 reads the 16-row table. The span has
// one byte per pixel row, and the high bit is the leftmost column: the left-half block is 0xF0.
Rows glyph(int height, int code) {
  switch (height) {
    case 8:
      return Rows(fonts::GLYPHS_8[code], 8);
    case 14:
      return Rows(fonts::GLYPHS_14[code], 14);
    default:
      return Rows(fonts::GLYPHS_16[code], 16);
  }
}

bool blank(Rows rows) {
  return std::all_of(rows.begin(), rows.end(), [](uint8_t row) { return row == 0; });
}

// Counts the lit pixels over all rows. For example, rows {0x81, 0xFF} give 2 + 8 = 10.
int ink(Rows rows) {
  int count = 0;
  for (const uint8_t row : rows) count += std::popcount(row);
  return count;
}

class FontsTest : public testing::TestWithParam<int> {};

// The name generator turns each parameter into a suffix, so the heights run as Height8, Height14
// and Height16.
INSTANTIATE_TEST_SUITE_P(AllHeights, FontsTest, testing::Values(8, 14, 16),
                         [](const testing::TestParamInfo<int>& info) {
                           return "Height" + std::to_string(info.param);
                         });

TEST_P(FontsTest, BlankCodes) {
  EXPECT_TRUE(blank(glyph(GetParam(), 0x00)));
  EXPECT_TRUE(blank(glyph(GetParam(), 0x20)));
  EXPECT_TRUE(blank(glyph(GetParam(), 0xFF)));
}

// The loop bounds leave out 0x00 and 0xFF, and the check skips 0x20, which are the three codes
// BlankCodes requires to be empty.
TEST_P(FontsTest, EveryOtherCodeHasInk) {
  for (int code = 1; code < 255; ++code) {
    if (code == 0x20) continue;
    EXPECT_FALSE(blank(glyph(GetParam(), code))) << "code 0x" << std::hex << code;
  }
}

// emplace returns false in .second when an identical row vector is already in the set, so any
// repeated glyph fails with its code. The blank codes are skipped because they would all collide.
TEST_P(FontsTest, GlyphsAreDistinct) {
  std::set<std::vector<uint8_t>> seen;
  for (int code = 1; code < 255; ++code) {
    if (code == 0x20) continue;
    const Rows rows = glyph(GetParam(), code);
    EXPECT_TRUE(seen.emplace(rows.begin(), rows.end()).second) << "code 0x" << std::hex << code;
  }
}

TEST_P(FontsTest, LettersDiffer) {
  const Rows a = glyph(GetParam(), 'A');
  const Rows b = glyph(GetParam(), 'B');
  EXPECT_FALSE(blank(a));
  EXPECT_FALSE(std::equal(a.begin(), a.end(), b.begin()));
  // The crossbar of A spans most of the cell's width.
  const uint8_t crossbar = *std::max_element(a.begin(), a.end());
  // The crossbar is taken as the row with the largest byte value, which is not always the row with
  // the most bits. At least 5 of the 8 columns must be lit.
  EXPECT_GE(std::popcount(crossbar), 5);
}

TEST_P(FontsTest, BlockElements) {
  const int height = GetParam();
  for (const uint8_t row : glyph(height, 0xDB)) EXPECT_EQ(row, 0xFF);  // full block
  for (const uint8_t row : glyph(height, 0xDD)) EXPECT_EQ(row, 0xF0);  // left half
  for (const uint8_t row : glyph(height, 0xDE)) EXPECT_EQ(row, 0x0F);  // right half
  const Rows lower = glyph(height, 0xDC);
  const Rows upper = glyph(height, 0xDF);
  EXPECT_EQ(lower.front(), 0x00);
  EXPECT_EQ(lower.back(), 0xFF);
  EXPECT_EQ(upper.front(), 0xFF);
  EXPECT_EQ(upper.back(), 0x00);
  // The two halves do not overlap and each fills between a third and two thirds of the rows.
  for (int row = 0; row < height; ++row) EXPECT_EQ(lower[row] & upper[row], 0) << row;
  // Checks that the count of fully lit rows lies between a third and two thirds of the height. At
  // height 14 that means 5 to 9 rows: 5 * 3 = 15 >= 14 and 9 * 3 = 27 <= 28.
  for (const Rows half : {lower, upper}) {
    const auto full = std::count(half.begin(), half.end(), 0xFF);
    EXPECT_GE(full * 3, height);
    EXPECT_LE(full * 3, height * 2);
  }
  // Shades get darker.
  EXPECT_LT(ink(glyph(height, 0xB0)), ink(glyph(height, 0xB1)));
  EXPECT_LT(ink(glyph(height, 0xB1)), ink(glyph(height, 0xB2)));
}

TEST_P(FontsTest, BoxCornerSitsInTheLowerRightQuadrant) {
  const int height = GetParam();
  const Rows corner = glyph(height, 0xDA);  // ┌
  int upper_ink = 0;
  int lower_right_ink = 0;
  for (int row = 0; row < height; ++row) {
    // The mask 0xE0 covers the three leftmost columns, bits 7 to 5, which ┌ must leave empty
    // because it starts in the middle of the cell.
    EXPECT_EQ(corner[row] & 0xE0, 0) << "ink in the left columns, row " << row;
    // The upper half is rows below height / 2, which is rows 0 to 6 at height 14. In the lower
    // half only the right nibble, columns 4 to 7, is counted.
    if (row < height / 2) {
      upper_ink += std::popcount(corner[row]);
    } else {
      lower_right_ink += std::popcount(static_cast<uint8_t>(corner[row] & 0x0F));
    }
  }
  EXPECT_GT(lower_right_ink, upper_ink);
  EXPECT_TRUE(blank(corner.first(2)));
  EXPECT_NE(corner.back(), 0) << "the vertical stroke reaches the bottom edge";
  // Bit 0 is the rightmost column, so some row must touch the right edge.
  EXPECT_TRUE(std::any_of(corner.begin(), corner.end(), [](uint8_t row) { return row & 1; }))
      << "the horizontal stroke reaches the right edge";
}

TEST_P(FontsTest, BoxLinesReachTheCellEdges) {
  const int height = GetParam();
  for (const int code : {0xB3, 0xBA, 0xC5, 0xCE}) {  // │ ║ ┼ ╬
    const Rows rows = glyph(height, code);
    EXPECT_NE(rows.front(), 0) << "code 0x" << std::hex << code;
    EXPECT_NE(rows.back(), 0) << "code 0x" << std::hex << code;
  }
  for (const int code : {0xC4, 0xCD, 0xC5, 0xCE}) {  // ─ ═ ┼ ╬
    const Rows rows = glyph(height, code);
    // Bits 0x80 and 0x01 are the outer columns, so the stroke must span the full cell width.
    EXPECT_TRUE(std::any_of(rows.begin(), rows.end(), [](uint8_t row) { return row & 0x80; }));
    EXPECT_TRUE(std::any_of(rows.begin(), rows.end(), [](uint8_t row) { return row & 0x01; }));
  }
  // Double lines have two strokes: ═ has two inked rows, ║ two inked columns.
  const Rows horizontal = glyph(height, 0xCD);
  EXPECT_EQ(std::count(horizontal.begin(), horizontal.end(), 0xFF), 2);
  // Every row of ║ must light exactly four columns, at each height.
  for (const uint8_t row : glyph(height, 0xBA)) EXPECT_EQ(std::popcount(row), 4);
}

}  // namespace
}  // namespace qz

// The screen dump of the graphics modes follows the drawing: a cell of the dump holds a
// character only while the picture shows that character's glyph there, and a blank cell of
// the dump shows no character's glyph in the picture. A lesson draws text, XOR text once
// and twice, a bar over text, a fill around text (whose letters keep the gaps they enclose)
// and the software cursor of A:, in every family of modes; the dump is then read against
// the picture the PNG is made from.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "host/display_image.h"
#include "host/screen_dump.h"
#include "machine/bios_video.h"
#include "machine/cp437.h"
#include "machine/fonts.h"
#include "test_support.h"

namespace qz {
namespace {

// The dump's rows as character codes, blank cells 0 (as many as the mode has columns).
std::vector<std::vector<uint8_t>> dump_codes(const Machine& m) {
  std::map<char32_t, uint8_t> code_of;
  for (int c = 255; c >= 1; --c) code_of[cp437_display(uint8_t(c))] = uint8_t(c);
  std::vector<std::vector<uint8_t>> rows;
  const std::string text = screen_dump_text(m);
  std::size_t at = 0;
  for (int r = 0; r < m.video().rows(); ++r) {
    std::vector<uint8_t> row(std::size_t(m.video().columns()), 0);
    std::size_t col = 0;
    while (at < text.size() && text[at] != '\n') {
      // One UTF-8 sequence.
      const unsigned char lead = uint8_t(text[at]);
      const int length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
      char32_t c = length == 1 ? lead : lead & (0x3F >> (length - 1));
      for (int i = 1; i < length; ++i) c = c << 6 | (uint8_t(text[at + std::size_t(i)]) & 0x3F);
      at += std::size_t(length);
      if (col < row.size()) row[col] = c == U' ' ? 0 : code_of.at(c);
      ++col;
    }
    ++at;
    rows.push_back(row);
  }
  return rows;
}

const uint8_t* glyph(int height, uint8_t code) {
  if (height == 16) return fonts::GLYPHS_16[code];
  if (height == 14) return fonts::GLYPHS_14[code];
  return fonts::GLYPHS_8[code];
}

// Whether the picture's cell shows the glyph: its dots all of one colour, and none of the
// other dots of the cell of that colour.
bool shows(const DisplayImage& image, int row, int col, int height, uint8_t code) {
  const uint8_t* lines = glyph(height, code);
  std::vector<uint32_t> on, off;
  for (int line = 0; line < height; ++line) {
    for (int bit = 0; bit < 8; ++bit) {
      const uint32_t pixel = image.at(col * 8 + bit, row * height + line);
      ((lines[line] << bit) & 0x80 ? on : off).push_back(pixel);
    }
  }
  for (uint32_t pixel : on) {
    if (pixel != on.front()) return false;
  }
  for (uint32_t pixel : off) {
    if (pixel == on.front()) return false;
  }
  return true;
}

// Whether the picture's cell is of one colour, and so shows no glyph.
bool uniform(const DisplayImage& image, int row, int col, int height) {
  const uint32_t first = image.at(col * 8, row * height);
  for (int line = 0; line < height; ++line) {
    for (int x = 0; x < 8; ++x) {
      if (image.at(col * 8 + x, row * height + line) != first) return false;
    }
  }
  return true;
}

// Codes whose glyph has dots and gaps in the cell of `height` lines.
std::vector<uint8_t> drawn_codes(int height) {
  std::vector<uint8_t> codes;
  for (int c = 1; c < 256; ++c) {
    int on = 0;
    for (int line = 0; line < height; ++line)
      on += __builtin_popcount(glyph(height, uint8_t(c))[line]);
    if (on != 0 && on != 8 * height) codes.push_back(uint8_t(c));
  }
  return codes;
}

class GraphicsDumpTest : public ::testing::TestWithParam<int> {};

TEST_P(GraphicsDumpTest, EveryCellOfTheDumpIsWhatThePictureShows) {
  const int mode = GetParam();
  const int height = mode == 16 ? 14 : mode >= 17 && mode <= 18 ? 16 : 8;
  const std::string bar_top = std::to_string(6 * height);
  const std::string bar_height = std::to_string(height);
  test::Rig rig(test::join({"Ts:m" + std::to_string(mode), "T:Hello, world", "Ts:o1;g0,3",
                            "T:XOR once", "Ts:g0,4", "T:twice", "Ts:g0,4", "T:twice", "Ts:o0;g0,6",
                            "T:under a bar", "G: c 1 g 0," + bar_top + " b 200," + bar_height,
                            "G: g 300,190 p 2", "Ts:g0,8", "A:", "T:done"}),
                "yes\n");
  test::run(rig);
  const Machine& m = *rig.machine;
  DisplayImage image;
  render_display(m, image);
  ASSERT_EQ(image.height, m.video().rows() * height);

  const std::vector<std::vector<uint8_t>> dump = dump_codes(m);
  const std::vector<uint8_t> codes = drawn_codes(height);
  for (int r = 0; r < m.video().rows(); ++r) {
    for (int c = 0; c < m.video().columns(); ++c) {
      const uint8_t code = dump[std::size_t(r)][std::size_t(c)];
      SCOPED_TRACE("row " + std::to_string(r) + " column " + std::to_string(c));
      if (code != 0) {
        EXPECT_TRUE(shows(image, r, c, height, code)) << "the dump has " << int(code);
        continue;
      }
      if (uniform(image, r, c, height)) continue;
      for (uint8_t other : codes) {
        EXPECT_FALSE(shows(image, r, c, height, other)) << "the picture shows " << int(other);
      }
    }
  }

  // What the dump keeps and what it leaves out: the XORed text once drawn stays, twice
  // drawn is gone (mode 19 draws text without XOR), the bar covers its row, and no cursor.
  const std::string text = screen_dump_text(m);
  std::vector<std::string> lines;
  for (std::size_t at = 0, end; at < text.size(); at = end + 1) {
    end = text.find('\n', at);
    lines.push_back(text.substr(at, end - at));
  }
  EXPECT_EQ(lines[0], "Hello, world");
  EXPECT_EQ(lines[3], "XOR once");
  EXPECT_EQ(lines[4], mode == 19 ? "twice" : "");
  EXPECT_EQ(lines[6], "");
  EXPECT_EQ(lines[8], "yes");
  EXPECT_EQ(lines[9], "done");
  EXPECT_EQ(text.find('_'), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Modes, GraphicsDumpTest,
                         ::testing::Values(4, 5, 6, 13, 14, 16, 17, 18, 19),
                         [](const auto& info) { return "Mode" + std::to_string(info.param); });

}  // namespace
}  // namespace qz

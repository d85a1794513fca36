// Code page 437 <-> Unicode mapping and UTF-8 encoding.
#include "machine/cp437.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace qz {
namespace {

// Each of the 256 codes must give a character no other code gives, and the reverse lookup must
// return that same code; a repeat makes set::insert return false in its second member.
TEST(Cp437Test, EveryCodeMapsToADistinctCharacterAndBack) {
  std::set<char32_t> seen;
  for (int code = 0; code < 256; ++code) {
    const char32_t c = cp437_to_unicode(static_cast<uint8_t>(code));
    EXPECT_TRUE(seen.insert(c).second)
        << "code " << code << " repeats U+" << std::hex << static_cast<unsigned>(c);
    EXPECT_EQ(unicode_to_cp437(c), code) << "code " << code;
  }
  // 256 distinct entries means the forward table has no duplicates over the full byte range.
  EXPECT_EQ(seen.size(), 256u);
}

TEST(Cp437Test, AsciiIsItself) {
  EXPECT_EQ(cp437_to_unicode(0), U'\0');
  // NUL is checked on its own because codes 1 to 31 draw symbols rather than their ASCII control
  // characters.
  for (int code = 32; code < 127; ++code) {
    EXPECT_EQ(cp437_to_unicode(static_cast<uint8_t>(code)), static_cast<char32_t>(code));
  }
  // Reverse lookup accepts all of ASCII, including the control characters.
  for (int c = 0; c < 128; ++c) EXPECT_EQ(unicode_to_cp437(static_cast<char32_t>(c)), c);
}

TEST(Cp437Test, PcSymbolsForControlCodes) {
  const char32_t symbols[] = {U'☺', U'☻', U'♥', U'♦', U'♣', U'♠', U'•', U'◘', U'○', U'◙', U'♂',
                              U'♀', U'♪', U'♫', U'☼', U'►', U'◄', U'↕', U'‼', U'¶', U'§', U'▬',
                              U'↨', U'↑', U'↓', U'→', U'←', U'∟', U'↔', U'▲', U'▼'};
  for (int code = 1; code < 32; ++code) {
    // The table starts at code 1, so code 1 is at index 0 and code 31 at index 30.
    EXPECT_EQ(cp437_to_unicode(static_cast<uint8_t>(code)), symbols[code - 1]) << "code " << code;
  }
  // DEL (0x7F) is the one code in the ASCII range above 31 that also draws a symbol.
  EXPECT_EQ(cp437_to_unicode(0x7F), U'⌂');
}

TEST(Cp437Test, UpperHalfEntries) {
  struct Entry {
    uint8_t code;
    char32_t unicode;
  };
  const Entry entries[] = {
      {0x80, U'Ç'}, {0x81, U'ü'}, {0x82, U'é'}, {0x8F, U'Å'}, {0x9B, U'¢'},      {0x9C, U'£'},
      {0x9E, U'₧'}, {0x9F, U'ƒ'}, {0xA8, U'¿'}, {0xA9, U'⌐'}, {0xAB, U'½'},      {0xB0, U'░'},
      {0xB1, U'▒'}, {0xB2, U'▓'}, {0xB3, U'│'}, {0xBA, U'║'}, {0xBB, U'╗'},      {0xBF, U'┐'},
      {0xC0, U'└'}, {0xC4, U'─'}, {0xC5, U'┼'}, {0xC9, U'╔'}, {0xCD, U'═'},      {0xCE, U'╬'},
      {0xD9, U'┘'}, {0xDA, U'┌'}, {0xDB, U'█'}, {0xDC, U'▄'}, {0xDD, U'▌'},      {0xDE, U'▐'},
      {0xDF, U'▀'}, {0xE0, U'α'}, {0xE1, U'ß'}, {0xE3, U'π'}, {0xE6, U'µ'},      {0xEA, U'Ω'},
      {0xEC, U'∞'}, {0xF0, U'≡'}, {0xF1, U'±'}, {0xF8, U'°'}, {0xF9, U'∙'},      {0xFA, U'·'},
      {0xFB, U'√'}, {0xFC, U'ⁿ'}, {0xFD, U'²'}, {0xFE, U'■'}, {0xFF, U'\u00A0'},
  };
  // Each sampled code is checked both ways, so a reverse lookup that lands on a neighbouring code
  // fails too.
  for (const auto& entry : entries) {
    EXPECT_EQ(cp437_to_unicode(entry.code), entry.unicode) << "code " << int{entry.code};
    EXPECT_EQ(unicode_to_cp437(entry.unicode), entry.code) << "code " << int{entry.code};
  }
}

TEST(Cp437Test, DisplayShowsNulAsSpace) {
  EXPECT_EQ(cp437_display(0), U' ');
  EXPECT_EQ(cp437_display(32), U' ');
  EXPECT_EQ(cp437_display(1), U'☺');
  EXPECT_EQ(cp437_display('A'), U'A');
  EXPECT_EQ(cp437_display(0xDB), U'█');
  // Apart from code 0, which shows as a blank cell instead of NUL, display gives the same
  // character as the forward table.
  for (int code = 1; code < 256; ++code) {
    EXPECT_EQ(cp437_display(static_cast<uint8_t>(code)),
              cp437_to_unicode(static_cast<uint8_t>(code)));
  }
}

TEST(Cp437Test, ReverseLookupOfOtherCharacters) {
  EXPECT_EQ(unicode_to_cp437(U'€'), -1);
  EXPECT_EQ(unicode_to_cp437(U'\u4E00'), -1);
  EXPECT_EQ(unicode_to_cp437(U'\U0001F600'), -1);
  // 0x110000 lies past the last Unicode code point and is refused like any unmapped character.
  EXPECT_EQ(unicode_to_cp437(0x110000), -1);
  // Look-alikes map to the code that draws them.
  EXPECT_EQ(unicode_to_cp437(U'β'), 0xE1);
  EXPECT_EQ(unicode_to_cp437(U'μ'), 0xE6);
  EXPECT_EQ(unicode_to_cp437(U'Ω'), 0xEA);  // U+2126 ohm sign
}

// Starts from an empty string, so the result holds only the bytes for c.
std::string utf8(char32_t c) {
  std::string out;
  append_utf8(out, c);
  return out;
}

TEST(Cp437Test, Utf8Encoding) {
  EXPECT_EQ(utf8(U'A'), "A");
  EXPECT_EQ(utf8(U'\0'), std::string(1, '\0'));
  EXPECT_EQ(utf8(0x7F), "\x7F");
  EXPECT_EQ(utf8(0x80), "\xC2\x80");
  // U+00E9 splits into 00011 and 101001, giving lead byte 0xC3 and continuation byte 0xA9.
  EXPECT_EQ(utf8(U'é'), "\xC3\xA9");
  // These pairs pin each length boundary: 0x7F/0x80, 0x7FF/0x800 and 0xFFFF/0x10000.
  EXPECT_EQ(utf8(0x7FF), "\xDF\xBF");
  EXPECT_EQ(utf8(0x800), "\xE0\xA0\x80");
  EXPECT_EQ(utf8(U'│'), "\xE2\x94\x82");
  EXPECT_EQ(utf8(U'█'), "\xE2\x96\x88");
  EXPECT_EQ(utf8(0xFFFF), "\xEF\xBF\xBF");
  EXPECT_EQ(utf8(U'\U0001F600'), "\xF0\x9F\x98\x80");
  // Surrogates and values past U+10FFFF become the replacement character.
  EXPECT_EQ(utf8(0xD800), "\xEF\xBF\xBD");
  EXPECT_EQ(utf8(0x110000), "\xEF\xBF\xBD");
}

TEST(Cp437Test, Utf8Appends) {
  std::string out = "x";
  append_utf8(out, U'☺');
  append_utf8(out, U'y');
  // The bytes already in the string are kept, and U+263A adds E2 98 BA between x and y.
  EXPECT_EQ(out, "x\xE2\x98\xBAy");
}

TEST(Cp437Test, WholeTableEncodesToExpectedLengths) {
  std::string out;
  for (int code = 0; code < 256; ++code)
    append_utf8(out, cp437_display(static_cast<uint8_t>(code)));
  // 128 one-byte ASCII codes minus the 31 symbols and DEL, which take three bytes, as do the
  // other non-Latin-1 characters; Latin-1 and Greek letters take two.
  size_t expected = 0;
  for (int code = 0; code < 256; ++code) {
    const char32_t c = cp437_display(static_cast<uint8_t>(code));
    // The formula stops at three bytes, so the totals match only if no displayed character is
    // above U+FFFF.
    expected += c < 0x80 ? 1 : c < 0x800 ? 2 : 3;
  }
  EXPECT_EQ(out.size(), expected);
  // Code 0 gives a single space byte, followed by code 1's three-byte smiley.
  EXPECT_EQ(out.substr(0, 4), " \xE2\x98\xBA");  // NUL shows as a space, then the smiley
}

}  // namespace
}  // namespace qz

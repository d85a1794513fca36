/*
 * Checks how terminal input bytes become PC keyboard words, with the scan code in the high byte
 * and the character in the low byte, which is zero for keys such as 0x3B00. decode_key reads one
 * key from the front of a buffer and reports a key, a need for more bytes or bytes to skip, with
 * the count used. KeyDecoder keeps bytes across feeds, and drain turns them into words. Drain's
 * second argument says nothing more will come, so a held prefix is then decoded as it stands.
 */
#include "host/terminal_keys.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string_view>
#include <vector>

namespace qz {
namespace {

std::vector<uint8_t> bytes_of(std::string_view text) {
  return std::vector<uint8_t>(text.begin(), text.end());
}

// Every key of `input` decoded with nothing more to come.
std::vector<uint16_t> keys_of(std::string_view input) {
  KeyDecoder d;
  auto bytes = bytes_of(input);
  d.feed(bytes);
  std::vector<uint16_t> out;
  d.drain(out, true);
  EXPECT_FALSE(d.holding());
  return out;
}

struct KeyCase {
  std::string_view bytes;
  uint16_t word;
};

TEST(TerminalKeysTest, SingleKeysAsTable) {
  // Each case must decode with the end flag set and use all its bytes. Sequences from different
  // terminals meet on one word: \x1b[11~, \x1bOP and \x1b[[A all give 0x3B00, and DEL and
  // backspace both give 0x0E08.
  const KeyCase cases[] = {
      // Characters with US scan codes.
      {"a", 0x1E61},
      {"A", 0x1E41},
      {"z", 0x2C7A},
      {"1", 0x0231},
      {"!", 0x0221},
      {"0", 0x0B30},
      {" ", 0x3920},
      {"-", 0x0C2D},
      {"/", 0x352F},
      {"?", 0x353F},
      {"~", 0x297E},
      // Control keys.
      {"\r", 0x1C0D},
      {"\x7f", 0x0E08},
      {"\x08", 0x0E08},
      {"\t", 0x0F09},
      {"\x03", 0x2E03},
      {"\x01", 0x1E01},
      {"\x1a", 0x2C1A},
      {"\x1c", 0x2B1C},
      // Escape on its own, once the timeout has passed.
      {"\x1b", 0x011B},
      // Function keys: xterm, VT220, Linux console.
      {"\x1bOP", 0x3B00},
      {"\x1bOQ", 0x3C00},
      {"\x1bOR", 0x3D00},
      {"\x1bOS", 0x3E00},
      {"\x1b[11~", 0x3B00},
      {"\x1b[14~", 0x3E00},
      {"\x1b[15~", 0x3F00},
      {"\x1b[17~", 0x4000},
      {"\x1b[18~", 0x4100},
      {"\x1b[19~", 0x4200},
      {"\x1b[20~", 0x4300},
      {"\x1b[21~", 0x4400},
      {"\x1b[[A", 0x3B00},
      {"\x1b[[E", 0x3F00},
      // Shifted function keys: xterm modifiers, and F11 and up as other terminals send them.
      {"\x1b[1;2P", 0x5400},
      {"\x1b[1;2S", 0x5700},
      {"\x1bO2P", 0x5400},
      {"\x1b[15;2~", 0x5800},
      {"\x1b[21;2~", 0x5D00},
      {"\x1b[23~", 0x5400},
      {"\x1b[24~", 0x5500},
      {"\x1b[25~", 0x5600},
      {"\x1b[26~", 0x5700},
      {"\x1b[28~", 0x5800},
      {"\x1b[29~", 0x5900},
      {"\x1b[31~", 0x5A00},
      {"\x1b[34~", 0x5D00},
      // Ctrl and Alt function keys.
      {"\x1b[1;5P", 0x5E00},
      {"\x1b[21;5~", 0x6700},
      {"\x1b[1;3P", 0x6800},
      // Cursor keys, normal and application mode.
      {"\x1b[A", 0x4800},
      {"\x1b[B", 0x5000},
      {"\x1b[C", 0x4D00},
      {"\x1b[D", 0x4B00},
      {"\x1bOA", 0x4800},
      {"\x1bOD", 0x4B00},
      {"\x1b[H", 0x4700},
      {"\x1b[F", 0x4F00},
      {"\x1bOH", 0x4700},
      {"\x1bOF", 0x4F00},
      {"\x1b[1~", 0x4700},
      {"\x1b[7~", 0x4700},
      {"\x1b[4~", 0x4F00},
      {"\x1b[8~", 0x4F00},
      {"\x1b[2~", 0x5200},
      {"\x1b[3~", 0x5300},
      {"\x1b[5~", 0x4900},
      {"\x1b[6~", 0x5100},
      {"\x1b[1;2A", 0x4800},
      // Ctrl with the cursor pad.
      {"\x1b[1;5D", 0x7300},
      {"\x1b[1;5C", 0x7400},
      {"\x1b[1;5F", 0x7500},
      {"\x1b[6;5~", 0x7600},
      {"\x1b[1;5H", 0x7700},
      {"\x1b[5;5~", 0x8400},
      // Shift-Tab, keypad Enter.
      {"\x1b[Z", 0x0F00},
      {"\x1bOM", 0x1C0D},
      // Alt with letters and digits.
      {"\x1b"
       "a",
       0x1E00},
      {"\x1bQ", 0x1000},
      {"\x1b"
       "1",
       0x7800},
      {"\x1b"
       "0",
       0x8100},
      // UTF-8 mapped to code page 437.
      {"\xc3\xa9", 0x0082},      // é
      {"\xc3\xbc", 0x0081},      // ü
      {"\xc2\xa3", 0x009C},      // £
      {"\xe2\x95\x90", 0x00CD},  // ═
      {"\xc3\x9f", 0x00E1},      // ß shows as the PC's beta
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.bytes)));
    auto bytes = bytes_of(c.bytes);
    KeyDecode d = decode_key(bytes, true);
    EXPECT_EQ(d.status, KeyStatus::Key);
    EXPECT_EQ(d.word, c.word);
    EXPECT_EQ(d.used, bytes.size());
  }
}

TEST(TerminalKeysTest, IncompleteSequencesWaitForMore) {
  // Without the end flag, every prefix of a known sequence, and the first bytes of a multi-byte
  // UTF-8 character, answer NeedMore instead of a key or a skip.
  for (std::string_view partial : {"\x1b", "\x1b[", "\x1b[1", "\x1b[15", "\x1b[1;", "\x1b[1;2",
                                   "\x1bO", "\x1b[[", "\xc3", "\xe2\x95"}) {
    SCOPED_TRACE(testing::PrintToString(std::string(partial)));
    auto bytes = bytes_of(partial);
    EXPECT_EQ(decode_key(bytes, false).status, KeyStatus::NeedMore);
  }
}

TEST(TerminalKeysTest, TimeoutTurnsLoneEscapeIntoTheKey) {
  KeyDecoder d;
  std::vector<uint16_t> out;
  auto esc = bytes_of("\x1b");
  d.feed(esc);
  // Not final, so the lone escape stays held as the possible start of a sequence.
  d.drain(out, false);
  EXPECT_TRUE(out.empty());
  EXPECT_TRUE(d.holding());
  d.drain(out, true);
  EXPECT_EQ(out, std::vector<uint16_t>{0x011B});
  EXPECT_FALSE(d.holding());
}

TEST(TerminalKeysTest, TimeoutOnAnUnfinishedSequenceGivesEscapeThenItsCharacters) {
  // At the end, an unfinished "\x1b[" is not dropped: the escape becomes 0x011B and '[' is typed
  // as itself, 0x1A5B.
  EXPECT_EQ(keys_of("\x1b["), (std::vector<uint16_t>{0x011B, 0x1A5B}));
}

TEST(TerminalKeysTest, SequenceSplitAcrossReads) {
  KeyDecoder d;
  std::vector<uint16_t> out;
  // Fed in seven pieces, the decoder waits through every prefix and still gives one 0x5800 for
  // "\x1b[15;2~", then 'x'.
  for (std::string_view part : {"\x1b", "[", "1", "5", ";2", "~", "x"}) {
    auto bytes = bytes_of(part);
    d.feed(bytes);
    d.drain(out, false);
  }
  EXPECT_EQ(out, (std::vector<uint16_t>{0x5800, 0x2D78}));
  EXPECT_FALSE(d.holding());
}

TEST(TerminalKeysTest, SeveralKeysInOneRead) {
  EXPECT_EQ(keys_of("ab\x1b[A\r\x1bOP\x03"),
            (std::vector<uint16_t>{0x1E61, 0x3062, 0x4800, 0x1C0D, 0x3B00, 0x2E03}));
}

TEST(TerminalKeysTest, EscapeEscapeIsEscapeThenWhatFollows) {
  // A second escape cannot continue a sequence. The first stands alone as 0x011B, and the second
  // starts "\x1b[B" or, at the end, is a key of its own.
  EXPECT_EQ(keys_of("\x1b\x1b[B"), (std::vector<uint16_t>{0x011B, 0x5000}));
  EXPECT_EQ(keys_of("\x1b\x1b"), (std::vector<uint16_t>{0x011B, 0x011B}));
}

TEST(TerminalKeysTest, UnknownSequencesAndBadBytesMakeNoKey) {
  // Unknown sequences are consumed whole and give no key, and the same holds for a stray
  // continuation byte, a lead byte followed by ASCII, and a character outside code page 437. Only
  // the following 'x' comes out, as 0x2D78.
  EXPECT_EQ(keys_of("\x1b[99~x"), std::vector<uint16_t>{0x2D78});
  EXPECT_EQ(keys_of("\x1b[?1;2cx"), std::vector<uint16_t>{0x2D78});
  EXPECT_EQ(keys_of("\x1b[200~x\x1b[201~"), std::vector<uint16_t>{0x2D78});
  EXPECT_EQ(keys_of("\x80x"), std::vector<uint16_t>{0x2D78});
  EXPECT_EQ(keys_of("\xc3x"), std::vector<uint16_t>{0x2D78});
  // A character code page 437 cannot show.
  EXPECT_EQ(keys_of("\xe2\x82\xacx"), std::vector<uint16_t>{0x2D78});
  // An incomplete character at the timeout is dropped.
  EXPECT_TRUE(keys_of("\xe2\x95").empty());
}

TEST(TerminalKeysTest, OverlongSequenceIsDropped) {
  std::string noise = "\x1b[" + std::string(40, '1');
  auto bytes = bytes_of(noise);
  // A "\x1b[" with forty digits and no final byte is skipped whole even though more input might
  // follow, instead of answering NeedMore.
  KeyDecode d = decode_key(bytes, false);
  EXPECT_EQ(d.status, KeyStatus::Skip);
  EXPECT_EQ(d.used, bytes.size());
}

}  // namespace
}  // namespace qz

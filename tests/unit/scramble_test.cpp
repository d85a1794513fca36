#include "program/scramble.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace qz {
namespace {

std::vector<uint8_t> bytes_of(std::string_view text) {
  return std::vector<uint8_t>(text.begin(), text.end());
}

// Deterministic, varied contents covering all byte values.
std::vector<uint8_t> sample_text(std::size_t length) {
  std::vector<uint8_t> text(length);
  uint32_t state = 12345;
  for (auto& byte : text) {
    state = state * 1103515245u + 12345u;
    byte = static_cast<uint8_t>(state >> 16);
  }
  return text;
}

TEST(ScrambleTest, RoundTripForVariousLengths) {
  for (std::size_t length : {0u, 1u, 2u, 3u, 5u, 255u, 256u, 4097u}) {
    SCOPED_TRACE(length);
    const std::vector<uint8_t> plain = sample_text(length);
    std::vector<uint8_t> data = plain;
    scramble_text(data);
    if (length >= 2) {
      EXPECT_NE(data, plain);
    }
    unscramble_text(data);
    EXPECT_EQ(data, plain);
  }
}

TEST(ScrambleTest, OddLengthLeavesLastByte) {
  for (std::size_t length : {1u, 3u, 5u, 255u, 4097u}) {
    SCOPED_TRACE(length);
    const std::vector<uint8_t> plain = sample_text(length);
    std::vector<uint8_t> data = plain;
    scramble_text(data);
    EXPECT_EQ(data.back(), plain.back());
    unscramble_text(data);
    EXPECT_EQ(data.back(), plain.back());
  }
}

TEST(ScrambleTest, ShortTextsAreUnchanged) {
  std::vector<uint8_t> empty;
  scramble_text(empty);
  EXPECT_TRUE(empty.empty());
  unscramble_text(empty);
  EXPECT_TRUE(empty.empty());

  std::vector<uint8_t> one{0x41};
  scramble_text(one);
  EXPECT_EQ(one, std::vector<uint8_t>{0x41});
  unscramble_text(one);
  EXPECT_EQ(one, std::vector<uint8_t>{0x41});
}

TEST(ScrambleTest, KeyValues) {
  // key = (length & 0x7F3C) ^ 0xA5C3, from the low 16 bits of the length.
  EXPECT_EQ(scramble_key(0), 0xA5C3);
  EXPECT_EQ(scramble_key(1), 0xA5C3);  // bits 0 and 1 are masked out
  EXPECT_EQ(scramble_key(4), 0xA5C7);
  EXPECT_EQ(scramble_key(5), 0xA5C7);
  EXPECT_EQ(scramble_key(0x1234), 0xB7F7);
  EXPECT_EQ(scramble_key(0xFFFF), 0xDAFF);
  EXPECT_EQ(scramble_key(0x10004), scramble_key(4));
}

TEST(ScrambleTest, KnownVector) {
  // "AB\r\nZ": 5 bytes, key = (5 & 0x7F3C) ^ 0xA5C3 = 0xA5C7.
  //   word 0x4241 ("AB")   -> (0x4241 - 1) ^ 0xA5C7 = 0xE787
  //   word 0x0A0D (CR LF)  -> (0x0A0D - 1) ^ 0xA5C7 = 0xAFCB
  //   'Z' is the odd last byte and stays.
  std::vector<uint8_t> data = bytes_of("AB\r\nZ");
  scramble_text(data);
  EXPECT_EQ(data, (std::vector<uint8_t>{0x87, 0xE7, 0xCB, 0xAF, 0x5A}));
  unscramble_text(data);
  EXPECT_EQ(data, bytes_of("AB\r\nZ"));
}

TEST(ScrambleTest, SubtractionWrapsAround) {
  // Two zero bytes: key = (2 & 0x7F3C) ^ 0xA5C3 = 0xA5C3, (0 - 1) ^ 0xA5C3 = 0x5A3C.
  std::vector<uint8_t> data{0x00, 0x00};
  scramble_text(data);
  EXPECT_EQ(data, (std::vector<uint8_t>{0x3C, 0x5A}));
  unscramble_text(data);
  EXPECT_EQ(data, (std::vector<uint8_t>{0x00, 0x00}));
}

TEST(ScrambleTest, KeyDependsOnLength) {
  EXPECT_NE(scramble_key(4), scramble_key(8));
  EXPECT_NE(scramble_key(256), scramble_key(512));

  // The same leading words scramble differently in texts of different lengths.
  std::vector<uint8_t> short_text = bytes_of("ABCD");
  std::vector<uint8_t> long_text = bytes_of("ABCDEFGH");
  scramble_text(short_text);
  scramble_text(long_text);
  EXPECT_NE(short_text[0], long_text[0]);

  // Unscrambling with a different length does not give the text back.
  std::vector<uint8_t> data = bytes_of("ABCDEFGH");
  scramble_text(data);
  data.insert(data.end(), 4, 0);  // 12 bytes: a different key
  unscramble_text(data);
  EXPECT_NE(data[0], 'A');
}

}  // namespace
}  // namespace qz

/*
 * Scrambles and unscrambles program text in place, one little-endian word at a time, with a key
 * taken from the text's byte count, and turns bare LF line ends into CR LF.
 */
#include "program/scramble.h"

namespace qz {

namespace {

uint16_t load_word(std::span<const uint8_t, 2> bytes) {
  // The first byte is the low half: bytes 0x34, 0x12 give 0x1234.
  return static_cast<uint16_t>(bytes[0] | (bytes[1] << 8));
}

void store_word(std::span<uint8_t, 2> bytes, uint16_t word) {
  bytes[0] = static_cast<uint8_t>(word & 0xFF);
  bytes[1] = static_cast<uint8_t>(word >> 8);
}

// Applies `transform` to every whole little-endian word of `text`; an odd
// trailing byte stays as it is.
template <typename Transform>
void for_each_word(std::span<uint8_t> text, Transform transform) {
  // An odd length leaves its last byte out of the count: 5 bytes give 2 words.
  const std::size_t words = text.size() / 2;
  for (std::size_t i = 0; i < words; ++i) {
    std::span<uint8_t, 2> bytes = text.subspan(i * 2).first<2>();
    store_word(bytes, transform(load_word(bytes)));
  }
}

}  // namespace

uint16_t scramble_key(std::size_t length) {
  const auto low = static_cast<uint16_t>(length & 0xFFFF);
  return static_cast<uint16_t>((low & SCRAMBLE_MASK) ^ SCRAMBLE_CONSTANT);
}

void scramble_text(std::span<uint8_t> text) {
  if (text.size() < 2) return;
  const uint16_t key = scramble_key(text.size());
  for_each_word(text, [key](uint16_t word) {
    return static_cast<uint16_t>(static_cast<uint16_t>(word - 1) ^ key);
  });
}

void unscramble_text(std::span<uint8_t> text) {
  if (text.size() < 2) return;
  const uint16_t key = scramble_key(text.size());
  for_each_word(text, [key](uint16_t word) {
    // Undoes scramble_text's steps in reverse order, xor and then add one, both modulo 65536: a
    // plain word 0 becomes 0xFFFF before the xor and comes back here as 0.
    return static_cast<uint16_t>(static_cast<uint16_t>(word ^ key) + 1);
  });
}

std::vector<uint8_t> to_crlf(std::span<const uint8_t> text) {
  std::vector<uint8_t> out;
  out.reserve(text.size() + text.size() / 16);
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A CR LF pair stays as it is; a\nb becomes a\r\nb, and an LF at offset 0 always gets a CR.
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) out.push_back('\r');
    out.push_back(text[i]);
  }
  return out;
}

}  // namespace qz

// Scrambling of program files.
//
// A scrambled program file holds exactly as many bytes as the plain text it
// encodes. A 16-bit key is derived from that byte count n:
//
//   key = (n & SCRAMBLE_MASK) ^ SCRAMBLE_CONSTANT        (low 16 bits of n)
//
// Each of the n / 2 little-endian 16-bit words starting at offset 0 is then
// transformed (all arithmetic modulo 65536):
//
//   scramble:   file  = (plain - 1) ^ key
//   unscramble: plain = (file ^ key) + 1
//
// An odd trailing byte is never touched, and texts shorter than two bytes are
// left unchanged.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace qz {

// Bits of the length that feed into the key.
inline constexpr uint16_t SCRAMBLE_MASK = 0x7F3C;
// Fixed value mixed into every key.
inline constexpr uint16_t SCRAMBLE_CONSTANT = 0xA5C3;

// Key for a text of `length` bytes (only the low 16 bits of the length count).
uint16_t scramble_key(std::size_t length);

// Plain text -> scrambled file contents, in place; the key comes from text.size().
void scramble_text(std::span<uint8_t> text);

// Scrambled file contents -> plain text, in place; the key comes from text.size(),
// which must be the size of the whole file.
void unscramble_text(std::span<uint8_t> text);

// Program lines end with CR LF: every LF not preceded by CR becomes CR LF.
std::vector<uint8_t> to_crlf(std::span<const uint8_t> text);

}  // namespace qz

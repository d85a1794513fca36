// Packed pixel rows read 64 bits at a time: a word is loaded with its first byte on top,
// so that the leftmost pixel is in the top lanes, and lanes of `bits` bits are compared
// all at once.
#include "graphics/pixel_rows.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "machine/machine.h"

namespace qz {
namespace {

// A lane value repeated across 64 bits, and the top bit of every lane.
uint64_t lane_ones(int bits) {
  return bits == 8 ? 0x0101010101010101ull : bits == 2 ? 0x5555555555555555ull : ~0ull;
}
uint64_t lane_tops(int bits) {
  return bits == 8 ? 0x8080808080808080ull : bits == 2 ? 0xAAAAAAAAAAAAAAAAull : ~0ull;
}
uint8_t lane_mask(int bits) {
  return uint8_t((1u << bits) - 1);
}
uint8_t byte_pattern(int bits, uint8_t colour) {
  return uint8_t((colour & lane_mask(bits)) * uint8_t(lane_ones(bits)));
}

}  // namespace

std::optional<PixelLayout> pixel_layout(const Machine& m) {
  const uint32_t cga = linear_address(TEXT_SEG, 0);
  const uint32_t vga = linear_address(GRAPHICS_SEG, 0);
  switch (m.video_mode()) {
    case 4:
    case 5:
      return PixelLayout{320, 200, 2, cga, cga + 0x2000, 80, true};
    case 6:
      return PixelLayout{640, 200, 1, cga, cga + 0x2000, 80, true};
    case 17:
      return PixelLayout{640, 480, 1, vga, vga + 80, 80, false};
    case 19:
      return PixelLayout{320, 200, 8, vga, vga + 320, 320, false};
    default:
      return std::nullopt;
  }
}

PixelRow::PixelRow(Machine& m, const PixelLayout& layout, int y) : bits_(layout.bits) {
  uint32_t at = layout.even_base + uint32_t(y) * layout.line_bytes;
  if (layout.interleaved) {
    at = ((y & 1) ? layout.odd_base : layout.even_base) + uint32_t(y >> 1) * layout.line_bytes;
  }
  bytes_ = m.memory().data() + at;
}

uint64_t PixelRow::word(int index) const {
  uint64_t w;
  std::memcpy(&w, bytes_ + index * 8, 8);
  if constexpr (std::endian::native == std::endian::little) w = __builtin_bswap64(w);
  return w;
}

// The top bit of each lane whose pixel differs from `colour`.
uint64_t PixelRow::lanes_differing(uint64_t w, uint8_t colour) const {
  const uint64_t tops = lane_tops(bits_);
  const uint64_t d = w ^ ((colour & lane_mask(bits_)) * lane_ones(bits_));
  return (((d & ~tops) + ~tops) | d) & tops;
}

uint8_t PixelRow::get(int x) const {
  const int per_byte = 8 / bits_;
  const int shift = 8 - bits_ - (x % per_byte) * bits_;
  return uint8_t((bytes_[x / per_byte] >> shift) & lane_mask(bits_));
}

int PixelRow::find_other(int from, int to, uint8_t colour) const {
  if (from >= to) return to;
  const int per_word = 64 / bits_;
  int index = from / per_word;
  uint64_t found = lanes_differing(word(index), colour) & (~0ull >> ((from % per_word) * bits_));
  for (;;) {
    if (found != 0) return std::min(to, index * per_word + std::countl_zero(found) / bits_);
    if (++index * per_word >= to) return to;
    found = lanes_differing(word(index), colour);
  }
}

int PixelRow::find_colour(int from, int to, uint8_t colour) const {
  if (from >= to) return to;
  const int per_word = 64 / bits_;
  const uint64_t tops = lane_tops(bits_);
  int index = from / per_word;
  uint64_t found =
      ~lanes_differing(word(index), colour) & tops & (~0ull >> ((from % per_word) * bits_));
  for (;;) {
    if (found != 0) return std::min(to, index * per_word + std::countl_zero(found) / bits_);
    if (++index * per_word >= to) return to;
    found = ~lanes_differing(word(index), colour) & tops;
  }
}

int PixelRow::run_start(int x, uint8_t colour) const {
  if (x <= 0) return 0;
  const int per_word = 64 / bits_;
  int index = (x - 1) / per_word;
  const int lanes = (x - 1) % per_word + 1;  // lanes of the word left of x
  uint64_t found = lanes_differing(word(index), colour);
  if (lanes < per_word) found &= ~(~0ull >> (lanes * bits_));
  for (;;) {
    if (found != 0) return index * per_word + (63 - std::countr_zero(found)) / bits_ + 1;
    if (index == 0) return 0;
    found = lanes_differing(word(--index), colour);
  }
}

// Calls op(byte, mask) for each byte that holds pixels of [from, to), mask selecting them.
template <class Op>
void PixelRow::each_byte(int from, int to, Op op) {
  if (from >= to) return;
  const int per_byte = 8 / bits_;
  const int first = from / per_byte, last = (to - 1) / per_byte;
  const auto mask = [&](int lo, int hi) {  // pixels lo..hi of one byte
    return uint8_t((0xFFu >> (lo * bits_)) & (0xFFu << (8 - (hi + 1) * bits_)));
  };
  if (first == last) {
    op(bytes_[first], mask(from % per_byte, (to - 1) % per_byte));
    return;
  }
  op(bytes_[first], mask(from % per_byte, per_byte - 1));
  for (int i = first + 1; i < last; ++i) op(bytes_[i], uint8_t(0xFF));
  op(bytes_[last], mask(0, (to - 1) % per_byte));
}

void PixelRow::fill(int from, int to, uint8_t colour) {
  const uint8_t pattern = byte_pattern(bits_, colour);
  if (bits_ == 8) {
    if (from < to) std::memset(bytes_ + from, pattern, size_t(to - from));
    return;
  }
  each_byte(from, to, [pattern](uint8_t& b, uint8_t m) { b = uint8_t((b & ~m) | (pattern & m)); });
}

void PixelRow::invert(int from, int to, uint8_t bits) {
  const uint8_t pattern = byte_pattern(bits_, bits);
  if (bits_ == 8) {
    for (int i = from; i < to; ++i) bytes_[i] ^= pattern;
    return;
  }
  each_byte(from, to, [pattern](uint8_t& b, uint8_t m) { b ^= uint8_t(pattern & m); });
}

}  // namespace qz

// Pixel rows read 64 bits at a time: a word is loaded with its first byte on top, so that
// the leftmost pixel is in the top lanes, and lanes of `bits` bits are compared all at
// once. In the planar modes a lane is one bit, and the planes that make a dot's colour
// are compared one after another.
#include "graphics/pixel_rows.h"

#include <algorithm>
#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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
uint8_t byte_pattern(int bits, uint8_t value) {
  return uint8_t((value & lane_mask(bits)) * uint8_t(lane_ones(bits)));
}

}  // namespace

std::optional<PixelLayout> pixel_layout(Machine& m) {
  const VideoMode& mode = m.video_mode_info();
  PixelLayout layout;
  layout.width = mode.width;
  layout.height = mode.height;
  layout.line_bytes = mode.bytes_per_line;
  layout.base[0] = m.memory().data() + (uint32_t(mode.segment) << 4);
  switch (mode.family) {
    case VideoFamily::Cga4:
    case VideoFamily::Cga2:
      layout.bits = mode.family == VideoFamily::Cga4 ? 2 : 1;
      layout.interleaved = true;
      layout.odd_offset = 0x2000;
      return layout;
    case VideoFamily::Linear256:
      layout.bits = 8;
      return layout;
    case VideoFamily::Planar:
      // The lines of page 0 lie inside each plane in every planar mode.
      if (uint32_t(mode.height) * mode.bytes_per_line > PLANE_SIZE) return std::nullopt;
      layout.bits = 1;
      layout.planes = 4;
      // The two-colour mode reads plane 0 alone; the others all four.
      layout.read_planes = mode.number == 17 ? 0x01 : 0x0F;
      for (int p = 0; p < 4; ++p) layout.base[size_t(p)] = m.vga().plane(p).data();
      return layout;
    default:
      return std::nullopt;
  }
}

PixelRow::PixelRow(const PixelLayout& layout, int y)
    : bits_(layout.bits), planes_(layout.planes), read_planes_(layout.read_planes) {
  uint32_t at = uint32_t(y) * layout.line_bytes;
  if (layout.interleaved) at = (y & 1) * layout.odd_offset + uint32_t(y >> 1) * layout.line_bytes;
  for (int p = 0; p < planes_; ++p) bytes_[size_t(p)] = layout.base[size_t(p)] + at;
}

uint64_t PixelRow::word(int plane, int index) const {
  uint64_t w;
  std::memcpy(&w, bytes_[size_t(plane)] + index * 8, 8);
  if constexpr (std::endian::native == std::endian::little) w = __builtin_bswap64(w);
  return w;
}

// The top bit of each lane whose dot's colour differs from `colour`.
uint64_t PixelRow::lanes_differing(int index, uint8_t colour) const {
  if (planes_ == 1) {
    const uint64_t tops = lane_tops(bits_);
    const uint64_t d = word(0, index) ^ ((colour & lane_mask(bits_)) * lane_ones(bits_));
    return (((d & ~tops) + ~tops) | d) & tops;
  }
  uint64_t d = 0;
  for (int p = 0; p < planes_; ++p) {
    if (read_planes_ >> p & 1) d |= word(p, index) ^ ((colour >> p & 1) ? ~0ull : 0);
  }
  return d;
}

uint8_t PixelRow::get(int x) const {
  if (planes_ == 1) return stored(x);
  return uint8_t(stored(x) & read_planes_);
}

uint8_t PixelRow::stored(int x) const {
  const int per_byte = 8 / bits_;
  const int shift = 8 - bits_ - (x % per_byte) * bits_;
  uint8_t value = 0;
  for (int p = 0; p < planes_; ++p) {
    value |= uint8_t(((bytes_[size_t(p)][x / per_byte] >> shift) & lane_mask(bits_)) << p);
  }
  return value;
}

#if defined(__SSE2__)
namespace {

// The first byte of [from, to) that equals (or differs from) `value`, 16 bytes a step.
int find_byte(const uint8_t* bytes, int from, int to, uint8_t value, bool equal) {
  const __m128i pattern = _mm_set1_epi8(char(value));
  int at = from;
  for (; at + 16 <= to; at += 16) {
    const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + at));
    unsigned hits = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, pattern)));
    if (!equal) hits ^= 0xFFFF;
    if (hits != 0) return at + std::countr_zero(hits);
  }
  while (at < to && (bytes[at] == value) != equal) ++at;
  return at;
}

}  // namespace
#endif

int PixelRow::find_other(int from, int to, uint8_t colour) const {
  if (from >= to) return to;
#if defined(__SSE2__)
  if (bits_ == 8) return find_byte(bytes_[0], from, to, colour, false);
#endif
  const int per_word = 64 / bits_;
  int index = from / per_word;
  uint64_t found = lanes_differing(index, colour) & (~0ull >> ((from % per_word) * bits_));
  for (;;) {
    if (found != 0) return std::min(to, index * per_word + std::countl_zero(found) / bits_);
    if (++index * per_word >= to) return to;
    found = lanes_differing(index, colour);
  }
}

int PixelRow::find_colour(int from, int to, uint8_t colour) const {
  if (from >= to) return to;
#if defined(__SSE2__)
  if (bits_ == 8) return find_byte(bytes_[0], from, to, colour, true);
#endif
  const int per_word = 64 / bits_;
  const uint64_t tops = lane_tops(bits_);
  int index = from / per_word;
  uint64_t found = ~lanes_differing(index, colour) & tops & (~0ull >> ((from % per_word) * bits_));
  for (;;) {
    if (found != 0) return std::min(to, index * per_word + std::countl_zero(found) / bits_);
    if (++index * per_word >= to) return to;
    found = ~lanes_differing(index, colour) & tops;
  }
}

int PixelRow::run_start(int x, uint8_t colour) const {
  if (x <= 0) return 0;
  const int per_word = 64 / bits_;
  int index = (x - 1) / per_word;
  const int lanes = (x - 1) % per_word + 1;  // lanes of the word left of x
  uint64_t found = lanes_differing(index, colour);
  if (lanes < per_word) found &= ~(~0ull >> (lanes * bits_));
  for (;;) {
    if (found != 0) return index * per_word + (63 - std::countr_zero(found)) / bits_ + 1;
    if (index == 0) return 0;
    found = lanes_differing(--index, colour);
  }
}

// Calls edge(byte, mask) for the bytes at the ends of [from, to) that hold other pixels
// too, the mask selecting the range's, and whole(first, count) for the bytes between.
template <class Edge, class Whole>
void PixelRow::each_byte(uint8_t* bytes, int bits, int from, int to, Edge edge, Whole whole) {
  if (from >= to) return;
  const int per_byte = 8 / bits;
  const int first = from / per_byte, last = (to - 1) / per_byte;
  const auto mask = [&](int lo, int hi) {  // pixels lo..hi of one byte
    return uint8_t((0xFFu >> (lo * bits)) & (0xFFu << (8 - (hi + 1) * bits)));
  };
  if (first == last) {
    edge(bytes[first], mask(from % per_byte, (to - 1) % per_byte));
    return;
  }
  edge(bytes[first], mask(from % per_byte, per_byte - 1));
  if (last > first + 1) whole(bytes + first + 1, size_t(last - first - 1));
  edge(bytes[last], mask(0, (to - 1) % per_byte));
}

void PixelRow::fill(int from, int to, uint8_t bits) {
  if (bits_ == 8) {
    if (from < to) std::memset(bytes_[0] + from, bits, size_t(to - from));
    return;
  }
  for (int p = 0; p < planes_; ++p) {
    const uint8_t pattern = byte_pattern(bits_, planes_ == 1 ? bits : uint8_t(bits >> p & 1));
    each_byte(
        bytes_[size_t(p)], bits_, from, to,
        [pattern](uint8_t& b, uint8_t m) { b = uint8_t((b & ~m) | (pattern & m)); },
        [pattern](uint8_t* b, size_t n) { std::memset(b, pattern, n); });
  }
}

void PixelRow::invert(int from, int to, uint8_t bits) {
  const auto whole = [](uint8_t pattern) {
    return [pattern](uint8_t* b, size_t n) {
      for (size_t i = 0; i < n; ++i) b[i] ^= pattern;
    };
  };
  if (bits_ == 8) {
    if (from < to) whole(bits)(bytes_[0] + from, size_t(to - from));
    return;
  }
  for (int p = 0; p < planes_; ++p) {
    const uint8_t pattern = byte_pattern(bits_, planes_ == 1 ? bits : uint8_t(bits >> p & 1));
    if (pattern == 0) continue;
    each_byte(
        bytes_[size_t(p)], bits_, from, to,
        [pattern](uint8_t& b, uint8_t m) { b ^= uint8_t(pattern & m); }, whole(pattern));
  }
}

}  // namespace qz

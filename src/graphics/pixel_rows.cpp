// Pixel rows read 64 bits at a time, and two words at once with SSE2 while a search finds
// nothing: lanes of `bits` bits are compared all at once, and a word that holds a find is
// turned so that its leftmost pixel is in the top lanes. In the planar modes a lane is one
// bit, and the differences found in the planes that make a dot's colour are ORed together.
#include "graphics/pixel_rows.h"

#include <algorithm>
#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "machine/video_surface.h"

namespace qz {
namespace {

// A lane value repeated across 64 bits, and the top bit of every lane.
uint64_t lane_ones(int bits) {
  return bits == 8 ? 0x0101010101010101ull : bits == 2 ? 0x5555555555555555ull : ~0ull;
}
uint64_t lane_tops(int bits) {
  return bits == 8 ? 0x8080808080808080ull : bits == 2 ? 0xAAAAAAAAAAAAAAAAull : ~0ull;
}

// 64 bits of a line as they lie in memory: the first byte lowest on this machine.
uint64_t raw_word(const uint8_t* line, int index) {
  uint64_t w;
  std::memcpy(&w, line + index * 8, 8);
  return w;
}

// A word read from memory turned so that its first byte, and the leftmost pixel, is on top.
// Lanes never cross bytes, and every pattern compared holds one byte value throughout, so
// words can be compared as they lie and turned once.
uint64_t leftmost_on_top(uint64_t w) {
  if constexpr (std::endian::native == std::endian::little) w = __builtin_bswap64(w);
  return w;
}

// The layout of a line of packed dots of `bits` bits.
PixelLayout packed_layout(int bits) {
  PixelLayout layout;
  layout.bits = bits;
  layout.lane_shift = bits == 8 ? 3 : bits == 2 ? 1 : 0;
  layout.colour_mask = layout.read_mask = layout.lane_mask();
  return layout;
}

}  // namespace

PixelRow::PixelRow(uint8_t* bytes, int bits) : PixelRow(packed_layout(bits), {bytes}) {}

PixelRow::PixelRow(const VideoSurface& surface, int y)
    : PixelRow(surface.layout(), surface.lines(y)) {}

PixelRow::PixelRow(const PixelLayout& layout, const std::array<uint8_t*, 4>& lines)
    : layout_(layout), bytes_(lines) {
  for (int p = 0; p < layout_.planes; ++p) {
    if (layout_.planes == 1 || layout_.read_mask >> p & 1) {
      read_[size_t(read_count_++)] = bytes_[size_t(p)];
    }
  }
}

PixelRow::Pattern PixelRow::pattern(uint8_t colour) const {
  Pattern pattern{};
  if (layout_.planes == 1) {
    pattern[0] = (colour & layout_.lane_mask()) * lane_ones(layout_.bits);
    return pattern;
  }
  int k = 0;
  for (int p = 0; p < layout_.planes; ++p) {
    if (layout_.read_mask >> p & 1) pattern[size_t(k++)] = (colour >> p & 1) ? ~0ull : 0;
  }
  return pattern;
}

// The top bit of each lane of word `index` whose dot's colour differs from `colour`, the
// leftmost pixel on top.
inline uint64_t PixelRow::lanes_differing(int index, const Pattern& colour) const {
  uint64_t d;
  if (read_count_ == 4) {
    d = (raw_word(read_[0], index) ^ colour[0]) | (raw_word(read_[1], index) ^ colour[1]) |
        (raw_word(read_[2], index) ^ colour[2]) | (raw_word(read_[3], index) ^ colour[3]);
  } else {
    d = 0;
    for (int k = 0; k < read_count_; ++k)
      d |= raw_word(read_[size_t(k)], index) ^ colour[size_t(k)];
  }
  if (layout_.bits > 1) {
    const uint64_t tops = lane_tops(layout_.bits);
    d = (((d & ~tops) + ~tops) | d) & tops;
  }
  return leftmost_on_top(d);
}

uint8_t PixelRow::get(int x) const {
  if (layout_.planes == 4) {
    const uint32_t at = layout_.byte_of(x);
    const int shift = layout_.shift_of(x);
    const unsigned colour = (bytes_[0][at] >> shift & 1) | (bytes_[1][at] >> shift & 1) << 1 |
                            (bytes_[2][at] >> shift & 1) << 2 | (bytes_[3][at] >> shift & 1) << 3;
    return layout_.colour_of(uint8_t(colour));
  }
  return stored(x);
}

uint8_t PixelRow::stored(int x) const {
  const uint32_t at = layout_.byte_of(x);
  const int shift = layout_.shift_of(x);
  uint8_t value = 0;
  for (int p = 0; p < layout_.planes; ++p) {
    value |= uint8_t(((bytes_[size_t(p)][at] >> shift) & layout_.lane_mask()) << p);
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
  return find_other(from, to, pattern(colour));
}

int PixelRow::find_colour(int from, int to, uint8_t colour) const {
  return find_colour(from, to, pattern(colour));
}

int PixelRow::run_start(int x, uint8_t colour) const {
  return run_start(x, pattern(colour));
}

int PixelRow::find_other(int from, int to, const Pattern& colour) const {
  if (from >= to) return to;
#if defined(__SSE2__)
  if (layout_.bits == 8) return find_byte(bytes_[0], from, to, uint8_t(colour[0]), false);
#endif
  return find_lane(from, to, colour, false);
}

int PixelRow::find_colour(int from, int to, const Pattern& colour) const {
  if (from >= to) return to;
#if defined(__SSE2__)
  if (layout_.bits == 8) return find_byte(bytes_[0], from, to, uint8_t(colour[0]), true);
#endif
  return find_lane(from, to, colour, true);
}

int PixelRow::find_lane(int from, int to, const Pattern& colour, bool equal) const {
  const int per_word = this->per_word(), word_shift = 6 - layout_.lane_shift;
  const int end = (to + per_word - 1) >> word_shift;          // the words that hold [from, to)
  const uint64_t flip = equal ? lane_tops(layout_.bits) : 0;  // turns "differs" into "equals"
  int index = from >> word_shift;
  uint64_t found = (lanes_differing(index, colour) ^ flip) &
                   (~0ull >> ((from & (per_word - 1)) << layout_.lane_shift));
  for (;;) {
    if (found != 0) {
      return std::min(to, (index << word_shift) + (std::countl_zero(found) >> layout_.lane_shift));
    }
    if (++index >= end) return to;
#if defined(__SSE2__)
    if (index + 2 <= end) {
      index = skip_pairs(index, end, colour, equal);
      if (index >= end) return to;
    }
#endif
    found = lanes_differing(index, colour) ^ flip;
  }
}

#if defined(__SSE2__)
int PixelRow::skip_pairs(int index, int end, const Pattern& colour, bool equal) const {
  const auto spread = [](uint64_t word) { return _mm_set1_epi64x(int64_t(word)); };
  const auto load = [](const uint8_t* line, int index) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(line + index * 8));
  };
  const __m128i tops = spread(lane_tops(layout_.bits));
  // Without a lane of the kind sought, every byte is as a pair of such lanes makes it.
  const __m128i without = equal ? tops : _mm_setzero_si128();
  const auto has = [&](__m128i d) {
    return _mm_movemask_epi8(_mm_cmpeq_epi8(d, without)) != 0xFFFF;
  };
  if (read_count_ == 4) {
    // The planar modes: one bit a lane, four planes.
    const uint8_t *p0 = read_[0], *p1 = read_[1], *p2 = read_[2], *p3 = read_[3];
    const __m128i c0 = spread(colour[0]), c1 = spread(colour[1]), c2 = spread(colour[2]),
                  c3 = spread(colour[3]);
    for (; index + 2 <= end; index += 2) {
      const __m128i d = _mm_or_si128(
          _mm_or_si128(_mm_xor_si128(load(p0, index), c0), _mm_xor_si128(load(p1, index), c1)),
          _mm_or_si128(_mm_xor_si128(load(p2, index), c2), _mm_xor_si128(load(p3, index), c3)));
      if (has(d)) break;
    }
    return index;
  }
  // One plane: packed lanes of 1 or 2 bits (reduced as in lanes_differing; the sums stay
  // inside their bytes), or the one plane the two-colour mode reads.
  const uint8_t* line = read_[0];
  const __m128i c = spread(colour[0]), low = spread(~lane_tops(layout_.bits));
  for (; index + 2 <= end; index += 2) {
    __m128i d = _mm_xor_si128(load(line, index), c);
    if (layout_.bits > 1) {
      d = _mm_and_si128(_mm_or_si128(_mm_add_epi8(_mm_and_si128(d, low), low), d), tops);
    }
    if (has(d)) break;
  }
  return index;
}
#endif

int PixelRow::run_start(int x, const Pattern& colour) const {
  if (x <= 0) return 0;
  const int per_word = this->per_word(), word_shift = 6 - layout_.lane_shift;
  int index = (x - 1) >> word_shift;
  const int lanes = ((x - 1) & (per_word - 1)) + 1;  // lanes of the word left of x
  uint64_t found = lanes_differing(index, colour);
  if (lanes < per_word) found &= ~(~0ull >> (lanes << layout_.lane_shift));
  for (;;) {
    if (found != 0) {
      return (index << word_shift) + ((63 - std::countr_zero(found)) >> layout_.lane_shift) + 1;
    }
    if (index == 0) return 0;
    found = lanes_differing(--index, colour);
  }
}

PixelRow::ByteRange PixelRow::bytes_of(int from, int to) const {
  const int byte_shift = 3 - layout_.lane_shift, per_byte = 8 >> layout_.lane_shift;
  ByteRange r;
  r.first = from >> byte_shift;
  r.last = (to - 1) >> byte_shift;
  r.head = uint8_t(0xFFu >> ((from & (per_byte - 1)) << layout_.lane_shift));
  r.tail = uint8_t(0xFFu << (8 - ((((to - 1) & (per_byte - 1)) + 1) << layout_.lane_shift)));
  if (r.first == r.last) r.head &= r.tail;
  return r;
}

void PixelRow::fill(int from, int to, uint8_t bits) {
  if (from >= to) return;
  if (layout_.bits == 8) {
    std::memset(bytes_[0] + from, bits, size_t(to - from));
    return;
  }
  const ByteRange r = bytes_of(from, to);
  for (int p = 0; p < layout_.planes; ++p) {
    const uint8_t pattern = layout_.fill_byte(p, bits);
    uint8_t* b = bytes_[size_t(p)];
    b[r.first] = uint8_t((b[r.first] & ~r.head) | (pattern & r.head));
    if (r.first == r.last) continue;
    std::memset(b + r.first + 1, pattern, size_t(r.last - r.first - 1));
    b[r.last] = uint8_t((b[r.last] & ~r.tail) | (pattern & r.tail));
  }
}

void PixelRow::invert(int from, int to, uint8_t bits) {
  const auto invert_bytes = [](uint8_t* b, int n, uint8_t pattern) {
    for (int i = 0; i < n; ++i) b[i] ^= pattern;
  };
  if (from >= to) return;
  if (layout_.bits == 8) {
    invert_bytes(bytes_[0] + from, to - from, bits);
    return;
  }
  const ByteRange r = bytes_of(from, to);
  for (int p = 0; p < layout_.planes; ++p) {
    const uint8_t pattern = layout_.fill_byte(p, bits);
    if (pattern == 0) continue;
    uint8_t* b = bytes_[size_t(p)];
    b[r.first] ^= uint8_t(pattern & r.head);
    if (r.first == r.last) continue;
    invert_bytes(b + r.first + 1, r.last - r.first - 1, pattern);
    b[r.last] ^= uint8_t(pattern & r.tail);
  }
}

}  // namespace qz

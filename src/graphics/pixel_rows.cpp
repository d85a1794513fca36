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

namespace {

int lane_shift_of(int bits) {
  return bits == 8 ? 3 : bits == 2 ? 1 : 0;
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

}  // namespace

PixelRow::PixelRow(uint8_t* bytes, int bits)
    : bits_(bits), lane_shift_(lane_shift_of(bits)), planes_(1), read_count_(1), read_planes_(1) {
  bytes_[0] = bytes;
  read_[0] = bytes;
}

PixelRow::PixelRow(const PixelLayout& layout, int y)
    : bits_(layout.bits),
      lane_shift_(lane_shift_of(layout.bits)),
      planes_(layout.planes),
      read_planes_(layout.read_planes) {
  uint32_t at = uint32_t(y) * layout.line_bytes;
  if (layout.interleaved) at = (y & 1) * layout.odd_offset + uint32_t(y >> 1) * layout.line_bytes;
  if (planes_ == 1) {
    bytes_[0] = layout.base[0] + at;
    read_[0] = bytes_[0];
    read_count_ = 1;
    return;
  }
  for (int p = 0; p < 4; ++p) {
    bytes_[size_t(p)] = layout.base[size_t(p)] + at;
    if (read_planes_ >> p & 1) read_[size_t(read_count_++)] = bytes_[size_t(p)];
  }
}

PixelRow::Pattern PixelRow::pattern(uint8_t colour) const {
  Pattern pattern{};
  if (planes_ == 1) {
    pattern[0] = (colour & lane_mask(bits_)) * lane_ones(bits_);
    return pattern;
  }
  int k = 0;
  for (int p = 0; p < planes_; ++p) {
    if (read_planes_ >> p & 1) pattern[size_t(k++)] = (colour >> p & 1) ? ~0ull : 0;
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
  if (bits_ > 1) {
    const uint64_t tops = lane_tops(bits_);
    d = (((d & ~tops) + ~tops) | d) & tops;
  }
  return leftmost_on_top(d);
}

uint8_t PixelRow::get(int x) const {
  if (planes_ == 4) {
    const int at = x >> 3, shift = 7 - (x & 7);
    const unsigned colour = (bytes_[0][at] >> shift & 1) | (bytes_[1][at] >> shift & 1) << 1 |
                            (bytes_[2][at] >> shift & 1) << 2 | (bytes_[3][at] >> shift & 1) << 3;
    return uint8_t(colour & read_planes_);
  }
  return stored(x);
}

uint8_t PixelRow::stored(int x) const {
  const int per_byte = 8 >> lane_shift_;
  const int shift = 8 - bits_ - (x & (per_byte - 1)) * bits_;
  uint8_t value = 0;
  for (int p = 0; p < planes_; ++p) {
    value |=
        uint8_t(((bytes_[size_t(p)][x >> (3 - lane_shift_)] >> shift) & lane_mask(bits_)) << p);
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
  if (bits_ == 8) return find_byte(bytes_[0], from, to, uint8_t(colour[0]), false);
#endif
  return find_lane(from, to, colour, false);
}

int PixelRow::find_colour(int from, int to, const Pattern& colour) const {
  if (from >= to) return to;
#if defined(__SSE2__)
  if (bits_ == 8) return find_byte(bytes_[0], from, to, uint8_t(colour[0]), true);
#endif
  return find_lane(from, to, colour, true);
}

int PixelRow::find_lane(int from, int to, const Pattern& colour, bool equal) const {
  const int per_word = this->per_word(), word_shift = 6 - lane_shift_;
  const int end = (to + per_word - 1) >> word_shift;   // the words that hold [from, to)
  const uint64_t flip = equal ? lane_tops(bits_) : 0;  // turns "differs" into "equals"
  int index = from >> word_shift;
  uint64_t found =
      (lanes_differing(index, colour) ^ flip) & (~0ull >> ((from & (per_word - 1)) << lane_shift_));
  for (;;) {
    if (found != 0) {
      return std::min(to, (index << word_shift) + (std::countl_zero(found) >> lane_shift_));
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
  const __m128i tops = spread(lane_tops(bits_));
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
  const __m128i c = spread(colour[0]), low = spread(~lane_tops(bits_));
  for (; index + 2 <= end; index += 2) {
    __m128i d = _mm_xor_si128(load(line, index), c);
    if (bits_ > 1) {
      d = _mm_and_si128(_mm_or_si128(_mm_add_epi8(_mm_and_si128(d, low), low), d), tops);
    }
    if (has(d)) break;
  }
  return index;
}
#endif

int PixelRow::run_start(int x, const Pattern& colour) const {
  if (x <= 0) return 0;
  const int per_word = this->per_word(), word_shift = 6 - lane_shift_;
  int index = (x - 1) >> word_shift;
  const int lanes = ((x - 1) & (per_word - 1)) + 1;  // lanes of the word left of x
  uint64_t found = lanes_differing(index, colour);
  if (lanes < per_word) found &= ~(~0ull >> (lanes << lane_shift_));
  for (;;) {
    if (found != 0) {
      return (index << word_shift) + ((63 - std::countr_zero(found)) >> lane_shift_) + 1;
    }
    if (index == 0) return 0;
    found = lanes_differing(--index, colour);
  }
}

PixelRow::ByteRange PixelRow::bytes_of(int from, int to) const {
  const int byte_shift = 3 - lane_shift_, per_byte = 8 >> lane_shift_;
  ByteRange r;
  r.first = from >> byte_shift;
  r.last = (to - 1) >> byte_shift;
  r.head = uint8_t(0xFFu >> ((from & (per_byte - 1)) << lane_shift_));
  r.tail = uint8_t(0xFFu << (8 - ((((to - 1) & (per_byte - 1)) + 1) << lane_shift_)));
  if (r.first == r.last) r.head &= r.tail;
  return r;
}

uint8_t PixelRow::plane_pattern(int p, uint8_t bits) const {
  if (planes_ == 1) return byte_pattern(bits_, bits);
  return (bits >> p & 1) ? 0xFF : 0x00;
}

void PixelRow::fill(int from, int to, uint8_t bits) {
  if (from >= to) return;
  if (bits_ == 8) {
    std::memset(bytes_[0] + from, bits, size_t(to - from));
    return;
  }
  const ByteRange r = bytes_of(from, to);
  for (int p = 0; p < planes_; ++p) {
    const uint8_t pattern = plane_pattern(p, bits);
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
  if (bits_ == 8) {
    invert_bytes(bytes_[0] + from, to - from, bits);
    return;
  }
  const ByteRange r = bytes_of(from, to);
  for (int p = 0; p < planes_; ++p) {
    const uint8_t pattern = plane_pattern(p, bits);
    if (pattern == 0) continue;
    uint8_t* b = bytes_[size_t(p)];
    b[r.first] ^= uint8_t(pattern & r.head);
    if (r.first == r.last) continue;
    invert_bytes(b + r.first + 1, r.last - r.first - 1, pattern);
    b[r.last] ^= uint8_t(pattern & r.tail);
  }
}

}  // namespace qz

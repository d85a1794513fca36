/*
 * Reads and writes the dots of one graphics page, either as packed bytes in colour-graphics or
 * 256-colour memory or spread over the adapter's four planes, with bit p of a dot in plane p. The
 * constructor fixes the base pointers and wrap mask once. Every access then goes through at(),
 * which adds the page start and line offset and wraps within a plane. Each method clips to the
 * mode's size before touching memory.
 */
#include "machine/video_surface.h"

#include <algorithm>
#include <cstring>

namespace qz {
namespace {

// Spreads the 8 bits of a plane byte to the low bit of 8 nibbles, the leftmost dot in the
// lowest nibble.
constexpr std::array<uint32_t, 256> make_nibble_spread() {
  std::array<uint32_t, 256> t{};
  for (int v = 0; v < 256; ++v) {
    uint32_t spread = 0;
    // Dot i (bit 7 - i) lands in bit 4*i: 80h gives 1, 01h gives 10000000h. Shifting plane p's
    // spread left by p then builds every dot's colour with one OR.
    for (int i = 0; i < 8; ++i) spread |= uint32_t((v >> (7 - i)) & 1) << (4 * i);
    t[std::size_t(v)] = spread;
  }
  return t;
}
constexpr std::array<uint32_t, 256> NIBBLE_SPREAD = make_nibble_spread();

// The dots of the packed bytes [from, from + count) of a line of BITS bits a dot.
template <int BITS>
void unpack(const uint8_t* bytes, int count, uint8_t* out) {
  constexpr int PER_BYTE = 8 / BITS;
  constexpr uint8_t MASK = uint8_t((1u << BITS) - 1);
  for (int b = 0; b < count; ++b) {
    const uint8_t byte = bytes[b];
    // Dots come from the high bits down: with BITS 2, the byte E4h gives 3, 2, 1, 0.
    for (int i = 0; i < PER_BYTE; ++i) *out++ = uint8_t((byte >> (8 - BITS - i * BITS)) & MASK);
  }
}

}  // namespace

VideoSurface::VideoSurface(Memory& memory, Vga& vga, const PixelLayout& layout, uint32_t start)
    : layout_(layout), start_(start), wrap_(layout.planes == 4 ? uint32_t(PLANE_SIZE - 1) : ~0u) {
  if (layout.planes == 4) {
    for (int p = 0; p < 4; ++p) planes_[std::size_t(p)] = vga.plane(p).data();
  } else {
    planes_[0] = memory.data() + (uint32_t(layout.segment) << 4);
  }
}

bool VideoSurface::lines_whole() const {
  if (layout_.planes == 1 || !layout_.has_dots()) return true;
  // A planar page whose last line ends past the plane's end wraps through at(), but a pointer from
  // line() would run off the plane.
  return start_ + layout_.line_offset(layout_.height - 1) + layout_.line_bytes <= PLANE_SIZE;
}

uint8_t VideoSurface::read_dot(int x, int y) const {
  if (!contains(x, y)) return 0;
  const uint32_t byte = at(y, layout_.byte_of(x));
  const int shift = layout_.shift_of(x);
  uint8_t stored = 0;
  for (int p = 0; p < layout_.planes; ++p) {
    // Each plane gives its bits at the same shift, and plane p's go to bit p of the stored value.
    stored |= uint8_t(((planes_[std::size_t(p)][byte] >> shift) & layout_.lane_mask()) << p);
  }
  return layout_.colour_of(stored);
}

void VideoSurface::write_dot(int x, int y, uint8_t colour, bool xor_dot) {
  if (!contains(x, y)) return;
  const uint32_t byte = at(y, layout_.byte_of(x));
  const uint8_t mask = layout_.dot_mask(x), stored = layout_.stored(colour);
  for (int p = 0; p < layout_.planes; ++p) {
    uint8_t& b = planes_[std::size_t(p)][byte];
    const uint8_t bits = layout_.fill_byte(p, stored) & mask;
    // Replacing clears only the dot's bits before ORing the new ones, so the other dots sharing
    // the byte keep theirs.
    b = xor_dot ? uint8_t(b ^ bits) : uint8_t((b & ~mask) | bits);
  }
}

void VideoSurface::read_line(int y, uint8_t* out) const {
  if (y < 0 || y >= layout_.height) return;
  const int bytes = int(layout_.byte_of(layout_.width));
  if (layout_.planes == 4) {
    const uint8_t *p0 = planes_[0], *p1 = planes_[1], *p2 = planes_[2], *p3 = planes_[3];
    for (int b = 0; b < bytes; ++b) {
      const uint32_t a = at(y, uint32_t(b));
      // One byte from each plane gives 8 dots at once, each nibble holding planes 0-3 as bits 0-3.
      const uint32_t nibbles = NIBBLE_SPREAD[p0[a]] | NIBBLE_SPREAD[p1[a]] << 1 |
                               NIBBLE_SPREAD[p2[a]] << 2 | NIBBLE_SPREAD[p3[a]] << 3;
      for (int i = 0; i < 8; ++i) *out++ = uint8_t((nibbles >> (4 * i)) & 15);
    }
    return;
  }
  const uint8_t* bytes_of_line = line(0, y);
  switch (layout_.bits) {
    case 1:
      return unpack<1>(bytes_of_line, bytes, out);
    case 2:
      return unpack<2>(bytes_of_line, bytes, out);
    default:
      std::memcpy(out, bytes_of_line, std::size_t(bytes));
      return;
  }
}

VideoSurface::ColumnBytes VideoSurface::column_bytes(int first_col, int cols) const {
  const int columns = layout_.width / 8;
  first_col = std::clamp(first_col, 0, columns);
  // With 40 columns, first_col 38 and cols 5 clip to 2 columns; a negative cols gives none.
  cols = std::clamp(cols, 0, columns - first_col);
  // A column of 8 dots takes `bits` bytes of a line.
  return {uint32_t(first_col * layout_.bits), std::size_t(cols * layout_.bits)};
}

void VideoSurface::copy_lines(int to_y, int from_y, int lines, int first_col, int cols) {
  if (!layout_.has_dots()) return;
  const ColumnBytes bytes = column_bytes(first_col, cols);
  auto move_line = [&](int to, int from) {
    if (to < 0 || from < 0 || to >= layout_.height || from >= layout_.height) return;
    for (int p = 0; p < layout_.planes; ++p) {
      uint8_t* plane = planes_[std::size_t(p)];
      std::memmove(plane + at(to, bytes.left), plane + at(from, bytes.left), bytes.width);
    }
  };
  // Moving down walks from the last line, so overlapping source lines are read before they are
  // overwritten.
  if (to_y <= from_y) {
    for (int i = 0; i < lines; ++i) move_line(to_y + i, from_y + i);
  } else {
    for (int i = lines - 1; i >= 0; --i) move_line(to_y + i, from_y + i);
  }
}

void VideoSurface::fill_lines(int y, int lines, int first_col, int cols, uint8_t colour) {
  if (!layout_.has_dots()) return;
  const ColumnBytes bytes = column_bytes(first_col, cols);
  const uint8_t stored = layout_.stored(colour);
  for (int i = 0; i < lines; ++i) {
    // Off-screen lines are skipped one at a time, so a partly visible range still fills its
    // visible part.
    if (y + i < 0 || y + i >= layout_.height) continue;
    for (int p = 0; p < layout_.planes; ++p) {
      std::memset(planes_[std::size_t(p)] + at(y + i, bytes.left), layout_.fill_byte(p, stored),
                  bytes.width);
    }
  }
}

}  // namespace qz

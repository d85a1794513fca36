// The pen's dots written straight into video memory, with the bits the BIOS write-dot
// service gives them, for drawing that puts many dots of one colour and size: lines and
// turtle moves. Where a dot's bits lie and which bits its colour stores come from the mode's
// PixelLayout, worked out once per line instead of once per dot, and the drawing itself is
// written once, as a generic callable that the dot writer of the layout is passed to. The
// drawing is a VideoDrawing, which tells the display of the change when it ends.
//
// A dot is left out when it lies beyond the mode's screen (as a 16-bit coordinate, as the
// BIOS gets it), and otherwise keeps the low bits of the colour that the mode has, or has
// them XORed onto it when the pen's ink asks for XOR (pen_ink). Modes without dots go
// through the BIOS service dot by dot.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>

#include "graphics/video_primitives.h"
#include "machine/bios_video.h"

namespace qz::pen_dots {

// Every dot through write_dot, which sends each point to the BIOS service.
class WriteDotPen {
 public:
  WriteDotPen(BiosVideo& video, int16_t colour, int16_t size, int16_t xor_mode)
      : video_(video), colour_(colour), size_(size), xor_mode_(xor_mode) {}
  void operator()(int x, int y) {
    write_dot(video_, int16_t(x), int16_t(y), colour_, size_, xor_mode_);
  }
  void run(int x, int y, int dx, int dy, int count) {
    for (int i = 0; i < count; ++i) (*this)(x + i * dx, y + i * dy);
  }

 private:
  BiosVideo& video_;
  int16_t colour_, size_, xor_mode_;
};

// The dots of a surface whose lines lie whole in memory, in a layout of BITS bits a dot in
// each of PLANES planes (packed dots: one plane), the leftmost dot in the top bits.
template <int BITS, int PLANES>
class LayoutDots {
 public:
  LayoutDots(const VideoSurface& surface, Ink ink)
      : layout_(surface.layout()),
        width_(uint16_t(layout_.width)),
        height_(uint16_t(layout_.height)),
        clear_(ink.xor_dot ? 0x00 : 0xFF) {
    const uint8_t stored = layout_.stored(ink.colour);
    for (int p = 0; p < PLANES; ++p) {
      lines_[p] = surface.line(p, 0);
      patterns_[p] = layout_.fill_byte(p, stored);
    }
  }
  void put(uint16_t x, uint16_t y) {
    if (x >= width_ || y >= height_) return;
    const uint32_t at = layout_.line_offset(y) + (x >> DOT_SHIFT);
    const uint8_t mask = uint8_t(LANE << (8 - BITS - ((x & (PER_BYTE - 1)) << LANE_SHIFT)));
    for (int p = 0; p < PLANES; ++p) lines_[p][at] = merged(lines_[p][at], mask, patterns_[p]);
  }
  // The dots (x + i dx, y + i dy) for i from 0 to count - 1, dx or dy 0 and the other 1 or
  // -1 (16-bit points, as is every point of the run): along a row a byte of each plane at a
  // time, along a column dot by dot; a byte a dot, one step of the address a dot.
  void put_run(int x, int y, int dx, int dy, int count) {
    if constexpr (BITS == 8 && PLANES == 1) {
      if (layout_.bank_shift == 0) return put_bytes(x, y, dx, dy, count);
    }
    if (dy != 0) {
      for (int i = 0; i < count; ++i) put(uint16_t(x), uint16_t(y + i * dy));
      return;
    }
    const Clipped c = clip_run(x, y, dx, 0, count);
    if (c.first >= c.end) return;
    int lo = x + c.first * dx, hi = x + (c.end - 1) * dx;
    if (lo > hi) std::swap(lo, hi);
    const uint32_t line = layout_.line_offset(y);
    for (int b = lo / PER_BYTE; b <= hi / PER_BYTE; ++b) {
      const int first = std::max(lo - b * PER_BYTE, 0),
                last = std::min(hi - b * PER_BYTE, PER_BYTE - 1);
      const uint8_t mask = uint8_t((0xFFu >> (first * BITS)) & (0xFFu << (8 - (last + 1) * BITS)));
      for (int p = 0; p < PLANES; ++p) {
        uint8_t& byte = lines_[p][line + uint32_t(b)];
        byte = merged(byte, mask, patterns_[p]);
      }
    }
  }

 private:
  static constexpr int PER_BYTE = 8 / BITS;
  static constexpr int LANE_SHIFT = BITS == 8 ? 3 : BITS == 2 ? 1 : 0;
  static constexpr int DOT_SHIFT = 3 - LANE_SHIFT;
  static constexpr uint8_t LANE = uint8_t((1u << BITS) - 1);

  // Of the run of `count` points from (x, y) in steps of (dx, dy), the points
  // [first, end) that lie on the screen.
  struct Clipped {
    int first, end;
  };
  Clipped clip_run(int x, int y, int dx, int dy, int count) const {
    const auto along = [count](int at, int step, int size) -> Clipped {
      if (step > 0) return {std::max(0, -at), std::min(count, size - at)};
      return {std::max(0, at - size + 1), std::min(count, at + 1)};
    };
    if (dx == 0) {
      if (x < 0 || x >= width_) return {0, 0};
      return along(y, dy, height_);
    }
    if (y < 0 || y >= height_) return {0, 0};
    return along(x, dx, width_);
  }
  // A run of a byte a dot, whose lines follow one another in memory.
  void put_bytes(int x, int y, int dx, int dy, int count) {
    const Clipped c = clip_run(x, y, dx, dy, count);
    if (c.first >= c.end) return;
    const int stride = dy * int(layout_.line_bytes) + dx;
    uint8_t* byte = lines_[0] + layout_.line_offset(y + c.first * dy) + (x + c.first * dx);
    const uint8_t keep = uint8_t(~clear_);
    for (int i = c.first; i < c.end; ++i, byte += stride) {
      *byte = uint8_t((*byte & keep) ^ patterns_[0]);
    }
  }
  // The byte with the bits of `mask` set to those of `pattern`, or XORed with them.
  uint8_t merged(uint8_t byte, uint8_t mask, uint8_t pattern) const {
    return uint8_t((byte & ~(mask & clear_)) ^ (pattern & mask));
  }

  PixelLayout layout_;
  uint16_t width_, height_;
  uint8_t clear_;  // the bits a dot keeps of its byte's old value: none, or all with XOR
  std::array<uint8_t*, PLANES> lines_{};    // line 0 of each plane
  std::array<uint8_t, PLANES> patterns_{};  // the colour's bits in every dot of a byte
};

// A dot of one point.
template <class Dots>
class Pen {
 public:
  explicit Pen(Dots dots) : dots_(dots) {}
  void operator()(int x, int y) { dots_.put(uint16_t(x), uint16_t(y)); }
  // The dots (x + i dx, y + i dy) for i from 0 to count - 1, dx or dy 0 and the other 1 or
  // -1: a piece of a row or a column.
  void run(int x, int y, int dx, int dy, int count) {
    if constexpr (requires { dots_.put_run(x, y, dx, dy, count); }) {
      dots_.put_run(x, y, dx, dy, count);
    } else {
      for (int i = 0; i < count; ++i) dots_.put(uint16_t(x + i * dx), uint16_t(y + i * dy));
    }
  }

 private:
  Dots dots_;
};

// A block of 4 or 9 points around (x, y), each point written once. Out of line: a block is
// several dots anyway, and the drawing is not made once more for each size.
template <class Dots>
class BlockPen {
 public:
  BlockPen(Dots dots, int count) : dots_(dots), count_(count) {}
  [[gnu::noinline]] void operator()(int x, int y) {
    for (int i = 0; i < count_; ++i) {
      dots_.put(uint16_t(x + DOT_BLOCK[i].dx), uint16_t(y + DOT_BLOCK[i].dy));
    }
  }
  void run(int x, int y, int dx, int dy, int count) {
    for (int i = 0; i < count; ++i) (*this)(x + i * dx, y + i * dy);
  }

 private:
  Dots dots_;
  int count_;
};

template <class Dots, class Draw>
void draw_with(Dots dots, int count, Draw& draw) {
  if (count == 1) {
    Pen<Dots> pen(dots);
    draw(pen);
  } else {
    BlockPen<Dots> pen(dots, count);
    draw(pen);
  }
}

// A pen that draws nothing (dot size 0): the drawing still moves.
struct NoPen {
  void operator()(int, int) {}
  void run(int, int, int, int, int) {}
};

// Runs draw(pen), where pen(x, y) draws the dot that write_dot(x, y, colour, size,
// xor_mode) draws: straight into video memory when `direct` is set and the mode has dots
// whose lines lie whole in memory, otherwise through the BIOS service.
template <class Draw>
void draw_dots(BiosVideo& video, int16_t colour, int16_t size, int16_t xor_mode, bool direct,
               Draw&& draw) {
  const int count = dot_points(size);
  if (count == 0) {
    NoPen pen;
    draw(pen);
    return;
  }
  const Ink ink = pen_ink(video.layout(), colour, xor_mode);
  if (direct && video.layout().has_dots()) {
    VideoDrawing drawing(video);
    const VideoSurface& surface = drawing.surface();
    if (surface.lines_whole()) {
      if (surface.layout().planes == 4) {
        return draw_with(LayoutDots<1, 4>(surface, ink), count, draw);
      }
      switch (surface.layout().bits) {
        case 2:
          return draw_with(LayoutDots<2, 1>(surface, ink), count, draw);
        case 1:
          return draw_with(LayoutDots<1, 1>(surface, ink), count, draw);
        default:
          return draw_with(LayoutDots<8, 1>(surface, ink), count, draw);
      }
    }
  }
  WriteDotPen pen(video, colour, size, xor_mode);
  draw(pen);
}

}  // namespace qz::pen_dots

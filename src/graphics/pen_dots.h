// The pen's dots written straight into video memory, with the bits the BIOS write-dot
// service gives them, for drawing that puts many dots of one colour and size: lines and
// turtle moves. The mode's family, layout and colour bits are worked out once per line
// instead of once per dot, and the drawing itself is written once, as a generic callable
// that each family's dot writer is passed to.
//
// A dot is left out when it lies beyond the mode's screen (as a 16-bit coordinate, as the
// BIOS gets it), and otherwise keeps the low bits of the colour that the mode has, or has
// them XORed onto it when bit 7 of the BIOS colour asks for XOR. Modes without a writer of
// their own go through the BIOS service dot by dot.
#pragma once

#include <algorithm>
#include <cstdint>

#include "graphics/video_primitives.h"
#include "machine/machine.h"

namespace qz::pen_dots {

// Every dot through write_dot, which sends each point to the BIOS service.
class WriteDotPen {
 public:
  WriteDotPen(Machine& m, int16_t colour, int16_t size, int16_t xor_mode)
      : m_(m), colour_(colour), size_(size), xor_mode_(xor_mode) {}
  void operator()(int x, int y) {
    write_dot(m_, int16_t(x), int16_t(y), colour_, size_, xor_mode_);
  }
  void run(int x, int y, int dx, int dy, int count) {
    for (int i = 0; i < count; ++i) (*this)(x + i * dx, y + i * dy);
  }

 private:
  Machine& m_;
  int16_t colour_, size_, xor_mode_;
};

// What the direct writers share: the screen's size, the BIOS colour, and the mask of the
// bits a dot keeps of its byte's old value (none without XOR, all with it). The first dot
// that lands on the screen goes through the BIOS service, so that the machine counts the
// change of the picture as it does for every dot it writes itself.
class DirectDots {
 protected:
  DirectDots(Machine& m, uint8_t bios_colour)
      : m_(m),
        width_(m.video_mode_info().width),
        height_(m.video_mode_info().height),
        line_(m.video_mode_info().bytes_per_line),
        bios_colour_(bios_colour),
        colour_(bios_colour & 0x7F),
        clear_(bios_colour & 0x80 ? 0x00 : 0xFF) {}

  // Whether the caller is to write the dot at (x, y) itself: not when it lies beyond the
  // screen, nor when it is the first one, which has been written through the BIOS.
  bool direct(uint16_t x, uint16_t y) {
    if (x >= width_ || y >= height_) return false;
    if (noticed_) return true;
    notice(x, y);
    return false;
  }
  // The first dot on the screen, (x, y), through the BIOS.
  void notice(int x, int y) {
    noticed_ = true;
    m_.video_write_dot(0, uint16_t(x), uint16_t(y), bios_colour_);
  }
  // Of the run of `count` points from (x, y) in steps of (dx, dy), one of them 0 and the
  // other 1 or -1, the points [first, end) that lie on the screen (the coordinates are
  // those of 16-bit points, and so is every point of the run).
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
  // A run along row y from x in steps of dx (1 or -1), in a mode of BITS bits a pixel packed
  // into bytes: f(byte, mask) for each byte of the row that holds points of the run on the
  // screen, the mask selecting them. The first point on the screen goes through the BIOS.
  template <int BITS, class F>
  void row_run(int x, int y, int dx, int count, F f) {
    Clipped c = clip_run(x, y, dx, 0, count);
    if (c.first < c.end && !noticed_) notice(x + c.first++ * dx, y);
    if (c.first >= c.end) return;
    int lo = x + c.first * dx, hi = x + (c.end - 1) * dx;
    if (lo > hi) std::swap(lo, hi);
    constexpr int PER_BYTE = 8 / BITS;
    for (int b = lo / PER_BYTE; b <= hi / PER_BYTE; ++b) {
      const int first = std::max(lo - b * PER_BYTE, 0),
                last = std::min(hi - b * PER_BYTE, PER_BYTE - 1);
      f(b, uint8_t((0xFFu >> (first * BITS)) & (0xFFu << (8 - (last + 1) * BITS))));
    }
  }
  // The byte with the bits of `mask` set to those of `pattern`, or XORed with them.
  uint8_t merged(uint8_t byte, uint8_t mask, uint8_t pattern) const {
    return uint8_t((byte & ~(mask & clear_)) ^ (pattern & mask));
  }

  Machine& m_;
  uint16_t width_, height_, line_;
  uint8_t bios_colour_, colour_, clear_;
  bool noticed_ = false;
};

// 2 or 1 bits a pixel at B800h, even lines from 0 and odd lines from 2000h, the leftmost
// pixel in the top bits.
template <int BITS>
class InterleavedDots : DirectDots {
 public:
  InterleavedDots(Machine& m, uint8_t bios_colour)
      : DirectDots(m, bios_colour),
        bytes_(m.memory().data() + (uint32_t(m.video_mode_info().segment) << 4)),
        pattern_(uint8_t((colour_ & ((1 << BITS) - 1)) * (BITS == 2 ? 0x55 : 0xFF))) {}
  void put(uint16_t x, uint16_t y) {
    if (!direct(x, y)) return;
    constexpr int PER_BYTE = 8 / BITS;
    const uint8_t mask = uint8_t(((1 << BITS) - 1) << (8 - BITS - (x % PER_BYTE) * BITS));
    uint8_t& byte = row(y)[x / PER_BYTE];
    byte = merged(byte, mask, pattern_);
  }
  // A run (as DirectDots::clip_run takes it): along a row a byte at a time, along a column
  // dot by dot.
  void put_run(int x, int y, int dx, int dy, int count) {
    if (dy != 0) {
      for (int i = 0; i < count; ++i) put(uint16_t(x), uint16_t(y + i * dy));
      return;
    }
    row_run<BITS>(x, y, dx, count, [&](int b, uint8_t mask) {
      uint8_t& byte = row(uint16_t(y))[b];
      byte = merged(byte, mask, pattern_);
    });
  }

 private:
  // Line y, which must be on the screen.
  uint8_t* row(uint16_t y) const { return bytes_ + (y & 1) * 0x2000u + (y >> 1) * uint32_t(line_); }

  uint8_t* bytes_;
  uint8_t pattern_;  // the colour in every pixel of a byte
};

// One byte a pixel at A000h.
class LinearDots : DirectDots {
 public:
  LinearDots(Machine& m, uint8_t bios_colour)
      : DirectDots(m, bios_colour),
        bytes_(m.memory().data() + (uint32_t(m.video_mode_info().segment) << 4)) {}
  void put(uint16_t x, uint16_t y) {
    if (!direct(x, y)) return;
    uint8_t& byte = bytes_[uint32_t(y) * line_ + x];
    byte = merged(byte, 0xFF, colour_);
  }
  // The points of a run (as DirectDots::clip_run takes it), one byte each.
  void put_run(int x, int y, int dx, int dy, int count) {
    Clipped c = clip_run(x, y, dx, dy, count);
    if (c.first < c.end && !noticed_) {
      notice(x + c.first * dx, y + c.first * dy);
      ++c.first;
    }
    if (c.first >= c.end) return;
    const int stride = dy * line_ + dx;
    uint8_t* byte = bytes_ + (y + c.first * dy) * line_ + (x + c.first * dx);
    const uint8_t keep = uint8_t(~clear_);
    for (int i = c.first; i < c.end; ++i, byte += stride) *byte = uint8_t((*byte & keep) ^ colour_);
  }

 private:
  uint8_t* bytes_;
};

// One bit a pixel in each of the adapter's four planes. The two-colour mode shows plane 0
// and its dots go to every plane, as a byte written with all planes enabled does; the other
// modes take bit p of the colour into plane p.
class PlanarDots : DirectDots {
 public:
  PlanarDots(Machine& m, uint8_t bios_colour) : DirectDots(m, bios_colour) {
    const uint8_t colour =
        m.video_mode_info().number == 17 ? (colour_ & 1 ? 0x0F : 0x00) : uint8_t(colour_ & 0x0F);
    for (int p = 0; p < 4; ++p) {
      planes_[p] = m.vga().plane(p).data();
      patterns_[p] = colour >> p & 1 ? 0xFF : 0x00;
    }
  }
  void put(uint16_t x, uint16_t y) {
    if (!direct(x, y)) return;
    const uint32_t at = (uint32_t(y) * line_ + x / 8u) & 0xFFFF;
    const uint8_t mask = uint8_t(0x80 >> (x & 7));
    for (int p = 0; p < 4; ++p) planes_[p][at] = merged(planes_[p][at], mask, patterns_[p]);
  }
  // A run (as DirectDots::clip_run takes it): along a row a byte of each plane at a time,
  // along a column dot by dot.
  void put_run(int x, int y, int dx, int dy, int count) {
    if (dy != 0) {
      for (int i = 0; i < count; ++i) put(uint16_t(x), uint16_t(y + i * dy));
      return;
    }
    row_run<1>(x, y, dx, count, [&](int b, uint8_t mask) {
      const uint32_t at = (uint32_t(y) * line_ + uint32_t(b)) & 0xFFFF;
      for (int p = 0; p < 4; ++p) planes_[p][at] = merged(planes_[p][at], mask, patterns_[p]);
    });
  }

 private:
  uint8_t* planes_[4];
  uint8_t patterns_[4];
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
// xor_mode) draws: straight into video memory when `direct` is set and the machine's mode
// has a writer of its own, otherwise through the BIOS service.
template <class Draw>
void draw_dots(Machine& m, int16_t colour, int16_t size, int16_t xor_mode, bool direct,
               Draw&& draw) {
  const int count = dot_points(size);
  if (count == 0) {
    NoPen pen;
    draw(pen);
    return;
  }
  const uint8_t bios_colour = uint8_t(colour | xor_mode);
  const VideoMode& mode = m.video_mode_info();
  const bool planes_hold_screen = uint32_t(mode.height) * mode.bytes_per_line <= PLANE_SIZE;
  if (direct) {
    switch (mode.family) {
      case VideoFamily::Cga4:
        return draw_with(InterleavedDots<2>(m, bios_colour), count, draw);
      case VideoFamily::Cga2:
        return draw_with(InterleavedDots<1>(m, bios_colour), count, draw);
      case VideoFamily::Linear256:
        return draw_with(LinearDots(m, bios_colour), count, draw);
      case VideoFamily::Planar:
        if (planes_hold_screen) return draw_with(PlanarDots(m, bios_colour), count, draw);
        break;
      default:
        break;
    }
  }
  WriteDotPen pen(m, colour, size, xor_mode);
  draw(pen);
}

}  // namespace qz::pen_dots

// Direct access to the dots of the graphics modes, for the drawing that touches many dots
// at once: flood fills and bars. A row of a VideoSurface is read and written as the BIOS dot
// services read and write its dots, 64 at a time: packed dots of 1, 2 or 8 bits in the
// colour-graphics and 256-colour memory, or one bit in each of the display adapter's four
// planes, as the surface's PixelLayout places them.
#pragma once

#include <array>
#include <cstdint>

#include "machine/video_layout.h"

namespace qz {

class VideoSurface;

// One line of dots of a PixelLayout. Positions are pixels from the left; every range is
// [from, to) and must lie within the line. A colour is what a dot reads as; the bits a dot
// stores (PixelLayout::stored) are its colour in the packed modes and one bit of each plane
// in the planar ones.
class PixelRow {
 public:
  // A colour as the searches compare it: spread over every lane of a 64-bit word, for each
  // plane that a dot's colour is read from (one word in the packed modes). It depends only
  // on the layout, so it can be worked out once for the searches of many rows.
  using Pattern = std::array<uint64_t, 4>;

  // A line of packed dots of `bits` bits at `bytes`.
  PixelRow(uint8_t* bytes, int bits);
  // Line y of a surface whose lines lie whole in memory (VideoSurface::lines_whole).
  PixelRow(const VideoSurface& surface, int y);
  // The line whose bytes in plane p start at lines[p] (packed dots: lines[0]), in `layout`.
  PixelRow(const PixelLayout& layout, const std::array<uint8_t*, 4>& lines);

  uint8_t get(int x) const;     // the colour
  uint8_t stored(int x) const;  // the stored bits
  Pattern pattern(uint8_t colour) const;
  // The first position in [from, to) whose colour differs from `colour`, or `to`.
  int find_other(int from, int to, uint8_t colour) const;
  int find_other(int from, int to, const Pattern& colour) const;
  // The first position in [from, to) of the colour `colour`, or `to`.
  int find_colour(int from, int to, uint8_t colour) const;
  int find_colour(int from, int to, const Pattern& colour) const;
  // The start of the run of `colour` that ends at `x` - 1: the smallest position p <= x
  // with every dot of [p, x) of that colour.
  int run_start(int x, uint8_t colour) const;
  int run_start(int x, const Pattern& colour) const;
  // Sets the stored bits of every dot of [from, to) / XORs them with `bits`.
  void fill(int from, int to, uint8_t bits);
  void invert(int from, int to, uint8_t bits);

 private:
  uint64_t lanes_differing(int index, const Pattern& colour) const;
  // find_other (equal false) and find_colour (equal true) over words of lanes.
  int find_lane(int from, int to, const Pattern& colour, bool equal) const;
  // The first even step from word `index` towards `end` at which a pair of words holds a
  // lane that differs from (or equals) `colour`; from there on the words are looked at one
  // by one.
  int skip_pairs(int index, int end, const Pattern& colour, bool equal) const;
  int per_word() const { return 64 >> layout_.lane_shift; }  // pixels
  // The bytes of [from, to) in each plane: the first and the last, and the masks of the
  // range's pixels in them (head alone when both are one byte).
  struct ByteRange {
    int first, last;
    uint8_t head, tail;
  };
  ByteRange bytes_of(int from, int to) const;
  PixelLayout layout_;
  std::array<uint8_t*, 4> bytes_{};
  std::array<const uint8_t*, 4> read_{};  // the line in each plane that a colour is read from
  int read_count_ = 0;
};

}  // namespace qz

// Direct access to the dots of the graphics modes, for the drawing that touches many dots
// at once: flood fills and bars. A row is read and written as the BIOS dot services read
// and write its dots, 64 at a time: packed pixels of 1, 2 or 8 bits in the colour-graphics
// and 256-colour memory, or one bit in each of the display adapter's four planes.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

namespace qz {

class Machine;

// The layout of the dots of the machine's current video mode (page 0).
struct PixelLayout {
  int width = 0, height = 0;       // in pixels
  int bits = 8;                    // per pixel and plane: 1, 2 or 8; the leftmost pixel on top
  int planes = 1;                  // 1 (packed pixels) or 4 (bit planes)
  uint8_t read_planes = 0;         // the planes whose bits make the colour a dot reads as
  std::array<uint8_t*, 4> base{};  // line 0 of each plane
  uint32_t odd_offset = 0;         // interleaved modes: from line 0 to line 1
  uint32_t line_bytes = 0;         // from a line to the next one of its bank
  bool interleaved = false;        // even and odd lines in two banks
};

// The layout of the machine's current graphics mode; none in the text modes and in modes
// the display does not have.
std::optional<PixelLayout> pixel_layout(Machine& m);

// One line of dots of a PixelLayout. Positions are pixels from the left; every range is
// [from, to) and must lie within the line. A colour is what a dot reads as; the bits a dot
// stores are its colour in the packed modes and one bit of each plane in the planar ones.
class PixelRow {
 public:
  PixelRow(uint8_t* bytes, int bits) : bits_(bits), planes_(1), read_planes_(1) {
    bytes_[0] = bytes;
  }
  PixelRow(const PixelLayout& layout, int y);

  uint8_t get(int x) const;     // the colour
  uint8_t stored(int x) const;  // the stored bits
  // The first position in [from, to) whose colour differs from `colour`, or `to`.
  int find_other(int from, int to, uint8_t colour) const;
  // The first position in [from, to) of the colour `colour`, or `to`.
  int find_colour(int from, int to, uint8_t colour) const;
  // The start of the run of `colour` that ends at `x` - 1: the smallest position p <= x
  // with every dot of [p, x) of that colour.
  int run_start(int x, uint8_t colour) const;
  // Sets the stored bits of every dot of [from, to) / XORs them with `bits`.
  void fill(int from, int to, uint8_t bits);
  void invert(int from, int to, uint8_t bits);

 private:
  uint64_t word(int plane, int index) const;  // 64 bits of a plane, leftmost pixel on top
  uint64_t lanes_differing(int index, uint8_t colour) const;
  template <class Edge, class Whole>
  static void each_byte(uint8_t* bytes, int bits, int from, int to, Edge edge, Whole whole);

  std::array<uint8_t*, 4> bytes_{};
  int bits_;
  int planes_;
  uint8_t read_planes_;
};

}  // namespace qz

// Direct access to the dots of the video modes whose memory is plain packed pixels (the
// colour-graphics modes at B800h, the two-colour and the 256-colour mode at A000h), for the
// drawing that touches many dots at once: flood fills and bars. A row is read and written
// as the BIOS dot services would read and write its dots, 64 bits at a time.
#pragma once

#include <cstdint>
#include <optional>

namespace qz {

class Machine;

// The layout of one BIOS video mode's dots.
struct PixelLayout {
  int width = 0, height = 0;  // in pixels
  int bits = 8;               // per pixel: 1, 2 or 8; the leftmost pixel in the top bits
  uint32_t even_base = 0;     // linear address of line 0
  uint32_t odd_base = 0;      // of line 1
  uint32_t line_bytes = 0;    // from a line to the next one of its bank
  bool interleaved = false;   // even and odd lines in two banks
};

// The layout of the machine's current video mode, when its dots are plain packed pixels.
std::optional<PixelLayout> pixel_layout(const Machine& m);

// One line of dots of a PixelLayout. Positions are pixels from the left; every range is
// [from, to) and must lie within the line.
class PixelRow {
 public:
  PixelRow(uint8_t* bytes, int bits) : bytes_(bytes), bits_(bits) {}
  PixelRow(Machine& m, const PixelLayout& layout, int y);

  uint8_t get(int x) const;
  // The first position in [from, to) whose colour differs from `colour`, or `to`.
  int find_other(int from, int to, uint8_t colour) const;
  // The first position in [from, to) of the colour `colour`, or `to`.
  int find_colour(int from, int to, uint8_t colour) const;
  // The start of the run of `colour` that ends at `x` - 1: the smallest position p <= x
  // with every dot of [p, x) of that colour.
  int run_start(int x, uint8_t colour) const;
  // Sets every dot of [from, to) to `colour` / XORs it with `bits`.
  void fill(int from, int to, uint8_t colour);
  void invert(int from, int to, uint8_t bits);

 private:
  uint64_t word(int index) const;  // 64 bits from pixel index x 64 / bits, leftmost on top
  uint64_t lanes_differing(uint64_t w, uint8_t colour) const;
  template <class Op>
  void each_byte(int from, int to, Op op);

  uint8_t* bytes_;
  int bits_;
};

}  // namespace qz

// The dots of one display page of a graphics mode in the machine's memory: the PixelLayout
// put on the bytes that hold them, the colour-graphics or 256-colour memory or the display
// adapter's four planes (reached past its registers, as the BIOS and the renderer reach
// them). Every position a method takes is checked against the mode's size, so nothing
// outside the page is touched. A surface writes video memory without telling the display:
// who writes through one announces the change (BiosVideo::changed, or a VideoDrawing).
#pragma once

#include <array>
#include <cstdint>

#include "machine/memory.h"
#include "machine/vga.h"
#include "machine/video_layout.h"

namespace qz {

class VideoSurface {
 public:
  // The page that starts `start` bytes into the memory (into each plane in the planar
  // modes), in `layout`; a layout without dots gives a surface without any.
  VideoSurface(Memory& memory, Vga& vga, const PixelLayout& layout, uint32_t start);

  const PixelLayout& layout() const { return layout_; }
  // A point of the picture.
  bool contains(int x, int y) const {
    return x >= 0 && y >= 0 && x < layout_.width && y < layout_.height;
  }
  // The dot's colour, 0 outside the screen.
  uint8_t read_dot(int x, int y) const;
  // Sets the dot to `colour` (the bits the mode stores of it), or XORs them onto it.
  void write_dot(int x, int y, uint8_t colour, bool xor_dot);

  // Whether every line of the page lies whole in its plane, so that line() may be used.
  bool lines_whole() const;
  // The first byte of line y (on the screen) in plane p (0 in the packed modes).
  uint8_t* line(int plane, int y) const { return planes_[std::size_t(plane)] + at(y, 0); }
  // The first bytes of line y in every plane the layout has (the others: none).
  std::array<uint8_t*, 4> lines(int y) const {
    std::array<uint8_t*, 4> first{};
    for (int p = 0; p < layout_.planes; ++p) first[std::size_t(p)] = line(p, y);
    return first;
  }
  // The stored bits of every dot of line y, one byte a dot from the left, into `out`
  // (layout().width bytes).
  void read_line(int y, uint8_t* out) const;

  // Whole pixel lines of the character columns first_col .. first_col + cols - 1 (8 dots
  // each): moves `lines` lines from from_y to to_y (in either direction), or fills them with
  // a colour.
  void copy_lines(int to_y, int from_y, int lines, int first_col, int cols);
  void fill_lines(int y, int lines, int first_col, int cols, uint8_t colour);

 private:
  // The bytes of a line under the character columns first_col .. first_col + cols - 1,
  // those off the screen left out: from byte `left`, `width` bytes.
  struct ColumnBytes {
    uint32_t left;
    std::size_t width;
  };
  ColumnBytes column_bytes(int first_col, int cols) const;
  // Where byte `byte` of line y lies from the start of its plane (the adapter's addresses
  // wrap around its 64 KiB planes).
  uint32_t at(int y, uint32_t byte) const {
    return (start_ + layout_.line_offset(y) + byte) & wrap_;
  }

  PixelLayout layout_;
  std::array<uint8_t*, 4> planes_{};  // each plane's first byte; the memory at the segment
  uint32_t start_;
  uint32_t wrap_;
};

}  // namespace qz

// Pixels of one display page of a graphics mode, as the BIOS's dot, character and scroll
// services reach them: straight into the colour adapter's memory, the 256-colour memory or
// the adapter's planes (past its registers, as the BIOS sets them for itself). Every
// position is checked against the mode's size, so nothing outside the page is touched.
#pragma once

#include <cstdint>

#include "machine/memory.h"
#include "machine/vga.h"
#include "machine/video_modes.h"

namespace qz {

class VideoSurface {
 public:
  // `page` must be one of the mode's pages (single-page modes ignore it).
  VideoSurface(Memory& memory, Vga& vga, const VideoMode& mode, uint8_t page);

  // A point of the picture (text and blank modes have none).
  bool contains(int x, int y) const {
    return mode_.family != VideoFamily::Text && mode_.family != VideoFamily::Blank && x >= 0 &&
           y >= 0 && x < mode_.width && y < mode_.height;
  }
  // The dot's colour, 0 outside the screen.
  uint8_t read_dot(int x, int y) const;
  // Sets the dot to `colour` (the bits the mode has), or XORs them onto it.
  void write_dot(int x, int y, uint8_t colour, bool xor_dot);

  // Whole pixel lines of the character columns first_col .. first_col + cols - 1: moves
  // `lines` lines from from_y to to_y (in either direction), or fills them with a colour.
  void copy_lines(int to_y, int from_y, int lines, int first_col, int cols);
  void fill_lines(int y, int lines, int first_col, int cols, uint8_t colour);

 private:
  // Where line y starts, from the start of the page's memory.
  uint32_t line_offset(int y) const;
  int bytes_per_column() const;
  uint8_t planar_colour(uint8_t colour) const;

  Vga& vga_;
  const VideoMode& mode_;
  uint8_t* bytes_;      // the colour-graphics or 256-colour memory
  uint32_t page_base_;  // the page's first byte in each plane
};

}  // namespace qz

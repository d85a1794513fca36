// The graphics modes in a terminal: the display's picture shrunk to the terminal window and
// drawn with half-block characters. Each cell shows two picture rows: "▀" in the upper
// pixel's colour on the lower pixel's colour (a blank where both are the same).
//
// Every graphics mode filled the same 4:3 screen whatever its resolution, so the picture is
// shown 4:3. Terminal cells are about twice as high as wide, which makes half-cells about
// square: the picture takes 4 columns for every 3 half-cells of height, as large as the
// window allows but never more half-cells than the mode has pixels, centred above one dim
// line saying that the picture is approximate. The picture is shrunk with PictureSampler,
// which keeps thin lines and dots visible. No cursor is shown, as the PC showed none in
// its graphics modes.
#pragma once

#include <string_view>

#include "host/display_image.h"
#include "host/picture_sampling.h"
#include "host/terminal_render.h"

namespace qz {

class Machine;

inline constexpr std::string_view PICTURE_HINT =
    "graphics shown approximately; qz --window shows the picture exactly";

struct PictureLayout {
  int width = 1, height = 1;  // the picture in half-cells: columns, and twice the rows
  int top = 0, left = 0;      // the terminal cell at its top left
  bool hint = false;          // the hint line is shown (the window has 3 rows or more)
  int hint_row = 0;
};

// Where a picture of `image_width` x `image_height` pixels goes in a terminal of
// `term_cols` x `term_rows`, and how many half-cells it takes.
PictureLayout layout_picture(int term_cols, int term_rows, int image_width, int image_height);

// Makes `out` the frame for a terminal of `term_cols` x `term_rows` showing `picture` (of
// the layout's size, one pixel per half-cell) where `layout` puts it, and the hint line.
void build_picture_frame(const DisplayImage& picture, const PictureLayout& layout, int term_cols,
                         int term_rows, Frame& out);

// The machine's display as a frame of half-block cells; keeps its storage between frames.
class TerminalPicture {
 public:
  void build(const Machine& m, int term_cols, int term_rows, Frame& out);

 private:
  DisplayImage full_, shrunk_;
  PictureSampler sampler_;
};

}  // namespace qz

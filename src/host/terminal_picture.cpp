/*
 * Fits the display's picture into the terminal and draws it as half-block cells. layout_picture
 * chooses the picture's size in half-cells and its place; build_picture_frame fills a Frame from a
 * picture that is already that size, then adds the dim hint line. TerminalPicture::build runs
 * render, layout, shrink and build in that order, because the sampler needs the layout's size
 * first. It reuses its two images between frames.
 */
#include "host/terminal_picture.h"

#include <algorithm>

namespace qz {
namespace {

constexpr char32_t UPPER_HALF_BLOCK = U'\u2580';

TermColor term_color_of(uint32_t pixel) {
  return term_rgb({red_of(pixel), green_of(pixel), blue_of(pixel)});
}

}  // namespace

PictureLayout layout_picture(int term_cols, int term_rows, int image_width, int image_height) {
  PictureLayout p;
  term_cols = std::max(term_cols, 1);
  term_rows = std::max(term_rows, 1);
  image_width = std::max(image_width, 1);
  image_height = std::max(image_height, 1);
  p.hint = term_rows >= 3;
  const int usable_rows = term_rows - (p.hint ? 1 : 0);
  // 4:3 in half-cells, rounded to the nearest.
  int height = std::min(2 * usable_rows, term_cols * 3 / 4);
  // With 80x25 cells the hint takes a row, leaving 24: height = min(48, 60) = 48 and width =
  // min(80, (384+3)/6) = 64, so the picture is 64x48 half-cells at left (80-64)/2 = 8, top 0.
  int width = std::min(term_cols, (8 * height + 3) / 6);
  // A mode with fewer pixels than the window allows is never enlarged: each side is capped at the
  // image's size, and the other side is recomputed so the picture stays 4:3.
  if (height > image_height) {
    height = image_height;
    width = std::min(width, (8 * height + 3) / 6);
  }
  if (width > image_width) {
    width = image_width;
    height = std::min(height, (6 * width + 4) / 8);
  }
  p.width = std::max(width, 1);
  p.height = std::max(height, 1);
  p.left = (term_cols - p.width) / 2;
  // An odd height still takes a whole terminal row, hence (height+1)/2 rows.
  p.top = std::max(0, (usable_rows - (p.height + 1) / 2) / 2);
  p.hint_row = term_rows - 1;
  return p;
}

void build_picture_frame(const DisplayImage& picture, const PictureLayout& layout, int term_cols,
                         int term_rows, Frame& out) {
  out.resize(std::max(term_cols, 1), std::max(term_rows, 1));
  // Clipping to the frame's width keeps a picture wider than the window from running past the
  // row's end.
  const int width = std::min({layout.width, picture.width, out.width - layout.left});
  const int height = std::min(layout.height, picture.height);
  for (int y = 0; y < height; y += 2) {
    const int row = layout.top + y / 2;
    if (row >= out.height) break;
    for (int x = 0; x < width; ++x) {
      TermCell& cell = out.at(row, layout.left + x);
      cell.fg = term_color_of(picture.at(x, y));
      // Below a picture of odd height the terminal's own background shows.
      cell.bg = y + 1 < height ? term_color_of(picture.at(x, y + 1)) : TERM_DEFAULT_COLOR;
      cell.ch = cell.fg == cell.bg ? U' ' : UPPER_HALF_BLOCK;
    }
  }
  if (layout.hint && layout.hint_row < out.height) {
    const int length = std::min(int(PICTURE_HINT.size()), out.width);
    const int left = (out.width - length) / 2;
    for (int i = 0; i < length; ++i) {
      TermCell& cell = out.at(layout.hint_row, left + i);
      cell.ch = char32_t(uint8_t(PICTURE_HINT[std::size_t(i)]));
      cell.style = STYLE_DIM;
    }
  }
  out.cursor_visible = false;
}

void TerminalPicture::build(const Machine& m, int term_cols, int term_rows, Frame& out) {
  render_display(m, full_);
  const PictureLayout layout = layout_picture(term_cols, term_rows, full_.width, full_.height);
  sampler_.sample(full_, layout.width, layout.height, shrunk_);
  build_picture_frame(shrunk_, layout, term_cols, term_rows, out);
}

}  // namespace qz

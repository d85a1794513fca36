// Where the picture of the display goes in a window: the shape of the PC's 4:3 screen,
// centred, sharp whole-pixel scaling when it fits.
#pragma once

namespace qz {

struct ViewRect {
  int x = 0, y = 0, w = 0, h = 0;
  // Whole multiples of the picture's pixels across and down, when the rectangle is such a
  // multiple (every pixel of the picture the same size); 0 otherwise.
  int scale_x = 0, scale_y = 0;

  bool operator==(const ViewRect&) const = default;
};

// The rectangle for a picture of `image_w` x `image_h` pixels in a drawing area of `area_w`
// x `area_h` pixels (the rest is black). The picture fills the PC's 4:3 screen shape, as
// a monitor stretched every mode across its screen: the largest whole multiples of its
// pixels across and down that make exactly 4:3 and fit, else the largest 4:3 rectangle
// that fits.
ViewRect fit_display(int area_w, int area_h, int image_w, int image_h);

// The whole multiple of the picture's pixels, across and down, to draw it at before it is
// smoothed to `view` when that is no whole multiple: as large as `view` allows, at least 1.
// Scaled in two steps that way the picture stays sharp and its pixels even.
struct PreScale {
  int x = 1, y = 1;
};
PreScale pre_scale(const ViewRect& view, int image_w, int image_h);

// The first window size: the largest whole multiple of 640 x 480 within `max_w` x `max_h`
// (at least 640 x 480).
struct WindowSize {
  int w = 640, h = 480;
};
WindowSize initial_window_size(int max_w, int max_h);

// The pixel lines of a character cell of `cell_height` lines that the text cursor covers,
// from the BIOS cursor shape: nothing when the shape hides it (bit 5 of the start line, or
// a start after the end). Shapes given for the 8-line cell (an end line of 8 or less) are
// scaled to taller cells, as the VGA shows them.
struct CursorLines {
  int first = 0, last = -1;
  bool visible() const { return last >= first; }
};
CursorLines cursor_lines(int start_line, int end_line, int cell_height);

}  // namespace qz

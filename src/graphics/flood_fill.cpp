// Flood fill by runs along the rows with an explicit work list, so that no region, however
// it is shaped, can use up the stack. Each run of the region's colour is found and filled
// whole, and the rows above and below it are searched for further runs; a dot is written
// only while it still has the region's colour, so every dot of the region is written once.
#include "graphics/flood_fill.h"

#include <vector>

#include "graphics/pixel_rows.h"
#include "graphics/video_primitives.h"
#include "runtime/interpreter.h"

namespace qz {
namespace {

// The dots through the BIOS services, one at a time: every mode the BIOS draws.
class DotSurface {
 public:
  DotSurface(BiosVideo& video, uint8_t target, int16_t colour)
      : video_(video), target_(target), colour_(colour) {}
  bool is_target(int y, int x) const { return read(x, y) == target_; }
  int find_other(int y, int from, int to) const {
    while (from < to && read(from, y) == target_) ++from;
    return from;
  }
  int find_target(int y, int from, int to) const {
    while (from < to && read(from, y) != target_) ++from;
    return from;
  }
  int run_start(int y, int x) const {
    while (x > 0 && read(x - 1, y) == target_) --x;
    return x;
  }
  void fill(int y, int from, int to) {
    for (int x = from; x < to; ++x) write_dot(video_, int16_t(x), int16_t(y), colour_, 1, 0);
  }

 private:
  uint8_t read(int x, int y) const { return read_dot(video_, int16_t(x), int16_t(y)); }
  BiosVideo& video_;
  uint8_t target_;
  int16_t colour_;
};

// The dots of the mode's memory, read and written a row at a time: each dot of the region
// gets the bits the layout stores for the fill's colour, as the BIOS gave the first dot, or
// (with an XOR colour) has those bits inverted.
class RowSurface {
 public:
  RowSurface(const VideoSurface& surface, uint8_t target, uint8_t bits, bool invert)
      : surface_(surface),
        target_(target),
        bits_(bits),
        invert_(invert),
        row_(surface, 0),
        pattern_(row_.pattern(target)) {}
  bool is_target(int y, int x) const { return row(y).get(x) == target_; }
  int find_other(int y, int from, int to) const { return row(y).find_other(from, to, pattern_); }
  int find_target(int y, int from, int to) const { return row(y).find_colour(from, to, pattern_); }
  int run_start(int y, int x) const { return row(y).run_start(x, pattern_); }
  void fill(int y, int from, int to) {
    if (invert_) {
      row(y).invert(from, to, bits_);
    } else {
      row(y).fill(from, to, bits_);
    }
  }

 private:
  // The row last used, kept: a row is searched and filled several times in a row.
  PixelRow& row(int y) const {
    if (y != row_y_) {
      row_ = PixelRow(surface_, y);
      row_y_ = y;
    }
    return row_;
  }
  const VideoSurface& surface_;
  uint8_t target_, bits_;
  bool invert_;
  mutable PixelRow row_;
  mutable int row_y_ = 0;
  PixelRow::Pattern pattern_;  // the region's colour, as every row's searches compare it
};

// A run of dots [left, right] of a row that has been filled, and the row next to it (one
// step of `dy` away) that is still to be searched over the same columns.
struct Span {
  int y, left, right, dy;
};

// Fills the region around (x, y), whose own dot has been written already. Each span found
// is searched only on the side away from the row it was found from, and on the other side
// only where it reaches beyond that row's span, so that most rows are read once.
template <class Surface>
void fill_region(Surface& s, int width, int height, int x, int y) {
  std::vector<Span> spans;
  const auto push = [&](int row, int left, int right, int dy) {
    if (row >= 0 && row < height) spans.push_back({row, left, right, dy});
  };
  const int first_left = s.run_start(y, x);
  const int first_end = s.find_other(y, x + 1, width);
  s.fill(y, first_left, x);
  s.fill(y, x + 1, first_end);
  push(y + 1, first_left, first_end - 1, 1);
  push(y - 1, first_left, first_end - 1, -1);
  while (!spans.empty()) {
    const Span p = spans.back();
    spans.pop_back();
    // The first run of the region's colour in this row over [p.left, p.right]; a run
    // through p.left may reach further left, beyond the row it was found from.
    int left;
    if (s.is_target(p.y, p.left)) {
      left = s.run_start(p.y, p.left);
      if (left < p.left) push(p.y - p.dy, left, p.left - 1, -p.dy);
    } else {
      left = s.find_target(p.y, p.left + 1, p.right + 1);
      if (left > p.right) continue;
    }
    for (;;) {
      const int end = s.find_other(p.y, left, width);
      s.fill(p.y, left, end);
      push(p.y + p.dy, left, end - 1, p.dy);
      if (end - 1 > p.right) push(p.y - p.dy, p.right + 1, end - 1, -p.dy);
      if (end + 1 > p.right) break;
      left = s.find_target(p.y, end + 1, p.right + 1);
      if (left > p.right) break;
    }
  }
}

}  // namespace

void flood_fill(Interpreter& in, int16_t x, int16_t y, int16_t colour) {
  BiosVideo& video = in.m.video();
  const int width = in.screen.screen_width_px, height = in.screen.screen_height_px;
  const uint8_t target = read_dot(video, x, y);
  in.graphics.fill_target = target;
  if (colour == target) return;
  if (x < 0 || x >= width || y < 0 || y >= height) return;
  // What the display makes of the colour decides the fill: a colour it stores as the
  // region's own (a colour above what the mode holds, or an XOR of nothing) changes no dot,
  // and the fill ends here instead of finding the same dots again and again.
  write_dot(video, x, y, colour, 1, 0);
  if (read_dot(video, x, y) == target) return;
  const PixelLayout& layout = video.layout();
  if (layout.has_dots() && layout.width == width && layout.height == height &&
      video.surface(0).lines_whole()) {
    VideoDrawing drawing(video);
    const Ink ink = pen_ink(layout, colour, 0);
    RowSurface surface(drawing.surface(), target, layout.stored(ink.colour), ink.xor_dot);
    fill_region(surface, width, height, x, y);
  } else {
    DotSurface surface(video, target, colour);
    fill_region(surface, width, height, x, y);
  }
}

}  // namespace qz

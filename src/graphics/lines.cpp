// Lines and filled bars from the current point.
#include <algorithm>
#include <cstdlib>

#include "graphics/pen.h"
#include "graphics/pen_dots.h"
#include "graphics/pixel_rows.h"
#include "graphics/video_primitives.h"
#include "runtime/interpreter.h"

namespace qz {
namespace {

// A diagonal line takes about LINE_DIVISOR passes; a pen that starts far off the screen can
// make the 16-bit remainders run away, and the line then ends on its target after this
// many passes instead of wandering on.
constexpr long MAX_LINE_PASSES = 1L << 20;

// The remainder a diagonal line starts its passes with.
constexpr int16_t LINE_START_FRACTION = 320;

void line_step(int16_t& pen, int16_t& frac, int16_t delta) {
  frac = int16_t(frac + delta);
  if (frac >= LINE_DIVISOR) {
    frac = int16_t(frac - LINE_DIVISOR);
    pen = int16_t(pen + 1);
  }
  if (frac < 0) {
    frac = int16_t(frac + LINE_DIVISOR);
    pen = int16_t(pen - 1);
  }
}

// No video mode has more dots than this; the BIOS draws none beyond its mode's screen.
constexpr int LARGEST_WIDTH = 640, LARGEST_HEIGHT = 480;

// Every dot of the rectangle [x0, x1) x [y0, y1) (coordinates from 0) written as
// write_dot(x, y, colour, 1, xor_mode) would write it, a row at a time: the bits the layout
// stores for the pen's ink, or (when the ink XORs) those bits inverted.
void paint_rectangle(BiosVideo& video, int x0, int x1, int y0, int y1, int16_t colour,
                     int16_t xor_mode) {
  const PixelLayout& layout = video.layout();
  const Ink ink = pen_ink(layout, colour, xor_mode);
  if (layout.has_dots() && video.surface(0).lines_whole()) {
    x1 = std::min(x1, layout.width);
    y1 = std::min(y1, layout.height);
    if (x0 >= x1 || y0 >= y1) return;
    VideoDrawing drawing(video);
    const uint8_t bits = layout.stored(ink.colour);
    for (int y = y0; y < y1; ++y) {
      PixelRow row(drawing.surface(), y);
      if (ink.xor_dot) {
        row.invert(x0, x1, bits);
      } else {
        row.fill(x0, x1, bits);
      }
    }
    return;
  }
  for (int x = x0; x < x1; ++x) {
    for (int y = y0; y < y1; ++y) write_dot(video, int16_t(x), int16_t(y), colour, 1, xor_mode);
  }
}

// The passes of a diagonal line one by one, as defined: each coordinate that has not reached
// its target adds its distance to its remainder and steps when the remainder leaves
// 0 .. LINE_DIVISOR - 1; every new point is drawn. The pen ends on the target.
template <class Pen>
void line_in_passes(int16_t& x, int16_t& y, int16_t tx, int16_t ty, Pen& pen) {
  const int16_t dx = int16_t(tx - x), dy = int16_t(ty - y);
  int16_t frac_x = LINE_START_FRACTION, frac_y = LINE_START_FRACTION;
  int16_t last_x = x, last_y = y;
  for (long pass = 0; x != tx || y != ty; ++pass) {
    if (pass == MAX_LINE_PASSES) {
      x = tx;
      y = ty;
      pen(x, y);
      break;
    }
    if (x != tx) line_step(x, frac_x, dx);
    if (y != ty) line_step(y, frac_y, dy);
    if (x != last_x || y != last_y) {
      pen(x, y);
      last_x = x;
      last_y = y;
    }
  }
}

// A diagonal line whose distances do not exceed LINE_DIVISOR: a remainder then steps at
// most once a pass and stays inside its range, so where each coordinate stands after any
// pass can be worked out instead of the passes being made one by one.
//
// The steps a coordinate of distance `size` has made after `passes` passes: its remainder
// has gained (or lost) passes x size from the start, and every LINE_DIVISOR of it is a
// step, until the target is reached.
int steps_after(int passes, int size, int direction) {
  const int start = direction > 0 ? LINE_START_FRACTION : LINE_DIVISOR - 1 - LINE_START_FRACTION;
  return std::min(size, (start + passes * size) / LINE_DIVISOR);
}

// The passes at which one coordinate steps. After a step the remainder lies within one
// distance of the edge it crossed, so the next step is LINE_DIVISOR / distance passes
// away or one more; `error` (below 0 for one more) follows the remainder from step to step.
class LineAxis {
 public:
  static constexpr int NEVER = 1 << 30;

  LineAxis(int pen, int target) : pen_(pen), target_(target) {
    const int delta = target - pen;
    if (delta == 0) return;
    size_ = delta < 0 ? -delta : delta;
    whole_ = LINE_DIVISOR / size_;
    rest_ = LINE_DIVISOR % size_;
    // The first step is a division away; `frac` is the remainder just after it.
    if (delta > 0) {
      direction_ = 1;
      next_ = (LINE_DIVISOR - LINE_START_FRACTION + size_ - 1) / size_;
      const int frac = LINE_START_FRACTION + next_ * size_ - LINE_DIVISOR;
      error_ = frac - rest_;
    } else {
      direction_ = -1;
      next_ = LINE_START_FRACTION / size_ + 1;
      const int frac = LINE_START_FRACTION - next_ * size_ + LINE_DIVISOR;
      error_ = whole_ * size_ - frac - 1;
    }
  }
  int pen() const { return pen_; }
  // The pass of the next step; NEVER once the target is reached.
  int next() const { return next_; }
  void step() {
    pen_ += direction_;
    if (pen_ == target_) {
      next_ = NEVER;
      return;
    }
    const bool longer = error_ < 0;
    error_ += longer ? size_ - rest_ : -rest_;
    next_ += longer ? whole_ + 1 : whole_;
  }

 private:
  int pen_, target_;
  int size_ = 0, direction_ = 0, whole_ = 0, rest_ = 0;
  int error_ = 0, next_ = NEVER;
};

// The points of the passes, drawn as runs along the coordinate with the longer distance
// (a, which steps at least as often), one run for each position of the other (b). Each run
// holds the positions a takes in the passes between two steps of b, which follow one
// another since a steps at most once a pass. The points are those the passes draw, each
// once; only their order differs, which no dot of one colour and size can show.
template <bool STEEP, class Pen>
void line_runs(int a0, int a_target, int b0, int b_target, Pen& pen) {
  const int size = std::abs(a_target - a0), direction = a_target > a0 ? 1 : -1;
  LineAxis b(b0, b_target);
  int from = 0;
  for (;;) {
    const int pass = b.next();
    const int to = pass == LineAxis::NEVER ? size : steps_after(pass - 1, size, direction);
    const int row = b.pen(), a = a0 + from * direction;
    if constexpr (STEEP) {
      pen.run(row, a, 0, direction, to - from + 1);
    } else {
      pen.run(a, row, direction, 0, to - from + 1);
    }
    if (pass == LineAxis::NEVER) break;
    from = steps_after(pass, size, direction);
    b.step();
  }
}

template <class Pen>
void line_in_steps(int16_t& x, int16_t& y, int16_t tx, int16_t ty, Pen& pen) {
  if (std::abs(ty - y) > std::abs(tx - x)) {
    line_runs<true>(y, ty, x, tx, pen);
  } else {
    line_runs<false>(x, tx, y, ty, pen);
  }
  x = tx;
  y = ty;
}

// The line on the pen's own coordinates (kept apart from the GraphicsState, which the dots
// written into memory could otherwise be taken to change); the pen ends on the target.
template <class Pen>
void line_to(int16_t& x, int16_t& y, int16_t tx, int16_t ty, int width, int height, Pen& pen) {
  // Straight lines: every point from the start to the target, both included.
  if (tx == x) {
    pen.run(x, y, 0, ty >= y ? 1 : -1, std::abs(ty - y) + 1);
    y = ty;
    return;
  }
  if (ty == y) {
    pen.run(x, y, tx >= x ? 1 : -1, 0, std::abs(tx - x) + 1);
    x = tx;
    return;
  }
  tx = int16_t(std::clamp<int>(tx, 0, width - 1));
  ty = int16_t(std::clamp<int>(ty, 0, height - 1));
  if (std::abs(tx - x) <= LINE_DIVISOR && std::abs(ty - y) <= LINE_DIVISOR) {
    line_in_steps(x, y, tx, ty, pen);  // the current point included
  } else {
    pen(x, y);
    line_in_passes(x, y, tx, ty, pen);
  }
}

}  // namespace

void draw_line_to(Interpreter& in, int16_t tx, int16_t ty) {
  GraphicsState& g = in.graphics;
  const ScreenState& s = in.screen;
  int16_t x = g.pen_x, y = g.pen_y;
  const bool diagonal = tx != x && ty != y;
  pen_dots::draw_dots(
      in.m.video(), g.pen_colour, g.pen_size, s.xor_text, g.direct_dots,
      [&](auto& pen) { line_to(x, y, tx, ty, s.screen_width_px, s.screen_height_px, pen); });
  g.pen_x = x;
  g.pen_y = y;
  // A diagonal line works its remainders from its own start and leaves them on the half.
  if (diagonal) g.frac_x = g.frac_y = FRACTION_HALF;
}

void fill_bar(Interpreter& in, int16_t w, int16_t h) {
  GraphicsState& g = in.graphics;
  const ScreenState& s = in.screen;
  // Dot coordinates are 16-bit: pen + i names a dot on a screen exactly when it lies in
  // 0 .. size - 1 as a plain sum, so only that part of the bar is drawn.
  const int width = std::max<int>(s.screen_width_px, LARGEST_WIDTH);
  const int height = std::max<int>(s.screen_height_px, LARGEST_HEIGHT);
  const int x0 = std::max<int>(g.pen_x, 0), x1 = std::min<int>(g.pen_x + w, width);
  const int y0 = std::max<int>(g.pen_y, 0), y1 = std::min<int>(g.pen_y + h, height);
  if (x0 < x1 && y0 < y1) paint_rectangle(in.m.video(), x0, x1, y0, y1, g.pen_colour, s.xor_text);
  if (w > 0) g.pen_x = int16_t(g.pen_x + w);
  g.pen_y = int16_t(g.pen_y + h);
}

}  // namespace qz

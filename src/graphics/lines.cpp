// Lines and filled bars from the current point.
#include <algorithm>
#include <cstdlib>
#include <optional>

#include "graphics/pen.h"
#include "graphics/pixel_rows.h"
#include "graphics/video_primitives.h"
#include "runtime/interpreter.h"

namespace qz {
namespace {

// A diagonal line takes about LINE_DIVISOR passes; a pen that starts far off the screen can
// make the 16-bit remainders run away, and the line then ends on its target after this
// many passes instead of wandering on.
constexpr long MAX_LINE_PASSES = 1L << 20;

void pen_dot(Interpreter& in) {
  const GraphicsState& g = in.graphics;
  write_dot(in.m, g.pen_x, g.pen_y, g.pen_colour, g.pen_size, in.screen.xor_text);
}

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
// write_dot(x, y, colour, 1, xor_mode) would write it, column by column.
void paint_rectangle(Machine& m, int x0, int x1, int y0, int y1, int16_t colour, int16_t xor_mode) {
  const std::optional<PixelLayout> layout = pixel_layout(m);
  if (!layout) {
    for (int x = x0; x < x1; ++x) {
      for (int y = y0; y < y1; ++y) write_dot(m, int16_t(x), int16_t(y), colour, 1, xor_mode);
    }
    return;
  }
  x1 = std::min(x1, layout->width);
  y1 = std::min(y1, layout->height);
  if (x0 >= x1 || y0 >= y1) return;
  // The first dot through the BIOS shows what every dot becomes: the same bits, or (with
  // bit 7 of the colour) its own bits inverted by the same mask.
  const uint8_t before = PixelRow(*layout, y0).stored(x0);
  write_dot(m, int16_t(x0), int16_t(y0), colour, 1, xor_mode);
  const uint8_t after = PixelRow(*layout, y0).stored(x0);
  if (uint8_t(colour | xor_mode) & 0x80) {
    PixelRow(*layout, y0).invert(x0, x0 + 1, uint8_t(before ^ after));  // undone, then again
    for (int y = y0; y < y1; ++y) PixelRow(*layout, y).invert(x0, x1, uint8_t(before ^ after));
  } else {
    for (int y = y0; y < y1; ++y) PixelRow(*layout, y).fill(x0, x1, after);
  }
}

// The passes of a diagonal line one by one, as defined: each coordinate that has not reached
// its target adds its distance to its remainder and steps when the remainder leaves
// 0 .. LINE_DIVISOR - 1; every new point is drawn.
void line_in_passes(Interpreter& in, int16_t tx, int16_t ty) {
  GraphicsState& g = in.graphics;
  const int16_t dx = int16_t(tx - g.pen_x), dy = int16_t(ty - g.pen_y);
  int16_t last_x = g.pen_x, last_y = g.pen_y;
  for (long pass = 0; g.pen_x != tx || g.pen_y != ty; ++pass) {
    if (pass == MAX_LINE_PASSES) {
      g.pen_x = tx;
      g.pen_y = ty;
      pen_dot(in);
      break;
    }
    if (g.pen_x != tx) line_step(g.pen_x, g.frac_x, dx);
    if (g.pen_y != ty) line_step(g.pen_y, g.frac_y, dy);
    if (g.pen_x != last_x || g.pen_y != last_y) {
      pen_dot(in);
      last_x = g.pen_x;
      last_y = g.pen_y;
    }
  }
}

// One coordinate of a line in steps: its pen and remainder, its target and distance, and
// how many passes remain until it next steps.
class LineAxis {
 public:
  LineAxis(int16_t& pen, int16_t& frac, int16_t target)
      : pen_(pen), frac_(frac), target_(target), delta_(target - pen) {
    const int size = delta_ < 0 ? -delta_ : delta_;
    if (size == 0) return;
    whole_ = LINE_DIVISOR / size;
    threshold_ = delta_ > 0 ? LINE_DIVISOR % size : whole_ * size;
    // From any remainder inside its range the first step is a division away.
    left_ = delta_ > 0 ? (LINE_DIVISOR - frac_ + delta_ - 1) / delta_ : frac_ / size + 1;
  }
  bool moving() const { return pen_ != target_; }
  int left() const { return moving() ? left_ : NEVER; }
  // `passes` passes, of which the last may be this coordinate's step.
  void advance(int passes) {
    if (!moving()) return;
    int frac = frac_ + passes * delta_;
    if (passes < left_) {
      frac_ = int16_t(frac);
      left_ -= passes;
      return;
    }
    frac += delta_ > 0 ? -LINE_DIVISOR : LINE_DIVISOR;
    frac_ = int16_t(frac);
    pen_ = int16_t(pen_ + (delta_ > 0 ? 1 : -1));
    // Just after a step the remainder lies within one distance of the edge it left, so
    // the next step is LINE_DIVISOR / distance passes away or one more.
    if (delta_ > 0) {
      left_ = frac >= threshold_ ? whole_ : whole_ + 1;
    } else {
      left_ = frac >= threshold_ ? whole_ + 1 : whole_;
    }
  }

 private:
  static constexpr int NEVER = 1 << 30;
  int16_t& pen_;
  int16_t& frac_;
  int16_t target_;
  int delta_;
  int whole_ = 0, threshold_ = 0, left_ = NEVER;
};

// The same line when neither distance exceeds LINE_DIVISOR: a remainder then steps at most
// once a pass and stays inside its range, so the passes in which no coordinate steps can be
// counted instead of made. The points drawn are the same.
void line_in_steps(Interpreter& in, int16_t tx, int16_t ty) {
  GraphicsState& g = in.graphics;
  LineAxis x(g.pen_x, g.frac_x, tx), y(g.pen_y, g.frac_y, ty);
  while (x.moving() || y.moving()) {
    const int passes = std::min(x.left(), y.left());
    x.advance(passes);
    y.advance(passes);
    pen_dot(in);
  }
}

}  // namespace

void draw_line_to(Interpreter& in, int16_t tx, int16_t ty) {
  GraphicsState& g = in.graphics;
  const ScreenState& s = in.screen;
  const auto dot = [&] { pen_dot(in); };
  if (tx == g.pen_x) {
    dot();
    while (g.pen_y != ty) {
      g.pen_y = int16_t(g.pen_y + (ty > g.pen_y ? 1 : -1));
      dot();
    }
    return;
  }
  if (ty == g.pen_y) {
    dot();
    while (g.pen_x != tx) {
      g.pen_x = int16_t(g.pen_x + (tx > g.pen_x ? 1 : -1));
      dot();
    }
    return;
  }
  g.frac_x = g.frac_y = 320;
  dot();
  tx = int16_t(std::clamp<int>(tx, 0, s.screen_width_px - 1));
  ty = int16_t(std::clamp<int>(ty, 0, s.screen_height_px - 1));
  if (std::abs(tx - g.pen_x) <= LINE_DIVISOR && std::abs(ty - g.pen_y) <= LINE_DIVISOR) {
    line_in_steps(in, tx, ty);
  } else {
    line_in_passes(in, tx, ty);
  }
  g.frac_x = g.frac_y = FRACTION_HALF;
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
  if (x0 < x1 && y0 < y1) paint_rectangle(in.m, x0, x1, y0, y1, g.pen_colour, s.xor_text);
  if (w > 0) g.pen_x = int16_t(g.pen_x + w);
  g.pen_y = int16_t(g.pen_y + h);
}

}  // namespace qz

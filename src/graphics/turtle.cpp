// Turtle moves: the pen steps along its heading in quarter pixels scaled by the sine table,
// keeping a remainder of 1/4000 pixel in each axis, and wraps around the screen edges.
#include <algorithm>

#include "graphics/pen.h"
#include "graphics/pen_dots.h"
#include "runtime/graphics_state.h"
#include "runtime/interpreter.h"

namespace qz {

const int16_t SINE_TABLE[91] = {
    0,   18,  35,  52,  70,  87,  105, 122, 139, 156, 174, 191, 208, 225,  242, 259, 276, 292, 309,
    326, 342, 358, 375, 391, 407, 423, 438, 454, 470, 485, 500, 515, 530,  545, 560, 574, 588, 602,
    616, 629, 643, 656, 670, 682, 695, 707, 719, 731, 743, 755, 766, 777,  788, 799, 809, 819, 829,
    839, 848, 857, 866, 875, 883, 891, 899, 906, 914, 921, 927, 934, 940,  946, 951, 956, 961, 966,
    970, 974, 978, 982, 985, 988, 990, 993, 995, 996, 998, 999, 999, 1000, 1000};

int16_t sine_of(int angle) {
  angle %= 360;
  if (angle < 0) angle += 360;
  const bool negative = angle >= 180;
  if (negative) angle -= 180;
  if (angle > 90) angle = 180 - angle;
  return negative ? int16_t(-SINE_TABLE[angle]) : SINE_TABLE[angle];
}

void turn_by(GraphicsState& g, int delta) {
  int heading = (g.heading + delta) % 360;
  if (heading < 0) heading += 360;
  g.heading = int16_t(heading);
}

void normalise_heading(GraphicsState& g) {
  turn_by(g, 0);
}

void step_axis(int16_t& pen, int16_t& frac, int amount, int size) {
  frac = int16_t(frac + amount);
  if (frac >= FRACTION_ONE) {
    frac = int16_t(frac - FRACTION_ONE);
    pen = int16_t(pen + 1);
    if (pen >= size) pen = int16_t(pen - size);
  }
  if (frac < 0) {
    frac = int16_t(frac + FRACTION_ONE);
    pen = int16_t(pen - 1);
    if (pen < 0) pen = int16_t(pen + size);
  }
}

// Pen steps a turtle move takes between two looks at the stop point (about a tenth of a
// millisecond's work).
constexpr int STEPS_BETWEEN_STOP_POINTS = 1 << 16;

void turtle_forward(Interpreter& in, int16_t n) {
  GraphicsState& g = in.graphics;
  const ScreenState& s = in.screen;
  const int sine = sine_of(g.heading);
  const int cosine = -sine_of(g.heading + 90);  // heading 0 moves up
  // The pen moves on copies of its fields, which the dots written into memory could
  // otherwise be taken to change.
  int16_t x = g.pen_x, y = g.pen_y, frac_x = g.frac_x, frac_y = g.frac_y;
  const int16_t step_x = g.step_x, step_y = g.step_y;
  // A move of up to 32767 units of up to 65534 steps takes seconds: it is drawn in pieces
  // with the stop point between them (outside the drawing, so that a frame a front end
  // draws there shows every dot written so far).
  const int units_per_piece = std::max(
      1, STEPS_BETWEEN_STOP_POINTS / (std::max(0, int(step_x)) + std::max(0, int(step_y)) + 1));
  int16_t last_x = x, last_y = y;
  int unit = 0;
  for (bool first = true;; first = false) {
    const int piece_end = unit + std::min<int>(n - unit, units_per_piece);
    pen_dots::draw_dots(in.m.video(), g.pen_colour, g.pen_size, s.xor_text, g.direct_dots,
                        [&](auto& pen) {
                          if (first) pen(x, y);
                          for (; unit < piece_end; ++unit) {
                            int a = step_x, b = step_y;
                            while (a > 0 || b > 0) {
                              if (a > 0) {
                                --a;
                                step_axis(x, frac_x, sine, s.screen_width_px);
                              }
                              if (b > 0) {
                                --b;
                                step_axis(y, frac_y, cosine, s.screen_height_px);
                              }
                              if (x != last_x || y != last_y) {
                                pen(x, y);
                                last_x = x;
                                last_y = y;
                              }
                            }
                          }
                        });
    if (unit >= n) break;
    in.m.stop_point();
  }
  g.pen_x = x;
  g.pen_y = y;
  g.frac_x = frac_x;
  g.frac_y = frac_y;
}

void draw_arc(Interpreter& in, int16_t r, int16_t angle) {
  GraphicsState& g = in.graphics;
  const int16_t centre_x = g.pen_x, centre_frac_x = g.frac_x;
  const int16_t centre_y = g.pen_y, centre_frac_y = g.frac_y;
  // Out to the circle without drawing.
  const int16_t size = g.pen_size;
  g.pen_size = 0;
  turtle_forward(in, r);
  g.pen_size = size;
  turn_by(g, 90);
  // The chord of 9 degrees, 2 pi r / 40, to three places; half chords at both ends.
  const int step = r * 157 / 1000;
  const int count = angle / 9;
  const int rest = angle - 9 * count;
  const int first = step - (step >> 1);
  turtle_forward(in, int16_t(first));
  for (int i = 1; i < count; ++i) {
    turn_by(g, 9);
    turtle_forward(in, int16_t(step));
  }
  turn_by(g, 9);
  turtle_forward(in, int16_t(first));
  turn_by(g, rest);
  turtle_forward(in, int16_t(int16_t(rest * step) / 9));
  turn_by(g, 270);
  g.pen_x = centre_x;
  g.frac_x = centre_frac_x;
  g.pen_y = centre_y;
  g.frac_y = centre_frac_y;
}

}  // namespace qz

// Lines and filled bars from the current point.
#include <algorithm>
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
  // The first dot through the BIOS shows what every dot becomes: one colour, or (with bit 7
  // of the colour) the old colour XORed with a constant.
  const uint8_t before = read_dot(m, int16_t(x0), int16_t(y0));
  write_dot(m, int16_t(x0), int16_t(y0), colour, 1, xor_mode);
  const uint8_t after = read_dot(m, int16_t(x0), int16_t(y0));
  if (uint8_t(colour | xor_mode) & 0x80) {
    PixelRow(m, *layout, y0).fill(x0, x0 + 1, before);
    for (int y = y0; y < y1; ++y) PixelRow(m, *layout, y).invert(x0, x1, uint8_t(before ^ after));
  } else {
    for (int y = y0; y < y1; ++y) PixelRow(m, *layout, y).fill(x0, x1, after);
  }
}

}  // namespace

void draw_line_to(Interpreter& in, int16_t tx, int16_t ty) {
  GraphicsState& g = in.graphics;
  const ScreenState& s = in.screen;
  const auto dot = [&] { write_dot(in.m, g.pen_x, g.pen_y, g.pen_colour, g.pen_size, s.xor_text); };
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
  int16_t last_x = g.pen_x, last_y = g.pen_y;
  g.frac_x = g.frac_y = 320;
  dot();
  tx = int16_t(std::clamp<int>(tx, 0, s.screen_width_px - 1));
  ty = int16_t(std::clamp<int>(ty, 0, s.screen_height_px - 1));
  const int16_t dx = int16_t(tx - g.pen_x), dy = int16_t(ty - g.pen_y);
  for (long pass = 0; g.pen_x != tx || g.pen_y != ty; ++pass) {
    if (pass == MAX_LINE_PASSES) {
      g.pen_x = tx;
      g.pen_y = ty;
      dot();
      break;
    }
    if (g.pen_x != tx) line_step(g.pen_x, g.frac_x, dx);
    if (g.pen_y != ty) line_step(g.pen_y, g.frac_y, dy);
    if (g.pen_x != last_x || g.pen_y != last_y) {
      dot();
      last_x = g.pen_x;
      last_y = g.pen_y;
    }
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

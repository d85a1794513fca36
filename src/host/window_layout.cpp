#include "host/window_layout.h"

#include <algorithm>

namespace qz {

ViewRect fit_display(int area_w, int area_h, int image_w, int image_h) {
  ViewRect r;
  if (area_w <= 0 || area_h <= 0 || image_w <= 0 || image_h <= 0) return r;
  // Whole multiples sx, sy with sx * image_w : sy * image_h = 4 : 3, the tallest that fits.
  for (int sy = area_h / image_h; sy >= 1; --sy) {
    const long across = long(sy) * image_h * 4;
    if (across % (long(image_w) * 3) != 0) continue;
    const int sx = int(across / (long(image_w) * 3));
    if (long(sx) * image_w > area_w) continue;
    r.w = sx * image_w;
    r.h = sy * image_h;
    r.scale_x = sx;
    r.scale_y = sy;
    break;
  }
  if (r.scale_y == 0) {
    if (long(area_w) * 3 <= long(area_h) * 4) {
      r.w = area_w;
      r.h = std::max(1, int((long(area_w) * 3 + 2) / 4));
    } else {
      r.h = area_h;
      r.w = std::max(1, int((long(area_h) * 4 + 1) / 3));
    }
  }
  r.x = (area_w - r.w) / 2;
  r.y = (area_h - r.h) / 2;
  return r;
}

PreScale pre_scale(const ViewRect& view, int image_w, int image_h) {
  if (view.scale_x > 0) return {view.scale_x, view.scale_y};
  if (image_w <= 0 || image_h <= 0) return {};
  return {std::max(1, view.w / image_w), std::max(1, view.h / image_h)};
}

WindowSize initial_window_size(int max_w, int max_h) {
  const int k = std::max(1, std::min(max_w / 640, max_h / 480));
  return {640 * k, 480 * k};
}

CursorLines cursor_lines(int start_line, int end_line, int cell_height) {
  if (start_line & 0x20) return {};
  int first = start_line & 0x1F, last = end_line & 0x1F;
  if (first > last || cell_height <= 0) return {};
  if (last <= 8 && cell_height > 8) {
    // A shape that ends on the 8-line cell's last line leaves the taller cell's last line
    // free, as the VGA shows the usual underline.
    last = last == 7 ? cell_height - 2 : (last + 1) * cell_height / 8 - 1;
    first = first * cell_height / 8;
  }
  return {std::min(first, cell_height - 1), std::min(last, cell_height - 1)};
}

}  // namespace qz

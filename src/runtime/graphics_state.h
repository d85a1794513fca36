// The pen, its heading and colour, and the selected sprite of the graphics statement. The
// state is set once at start-up and lives for the whole run.
#pragma once

#include <cstdint>

namespace qz {

inline constexpr int16_t FRACTION_ONE = 4000;   // one pixel in units of frac_x, frac_y
inline constexpr int16_t FRACTION_HALF = 2000;  // the remainder of a pen on a whole point
inline constexpr int16_t LINE_DIVISOR = 639;

struct GraphicsState {
  int16_t pen_x = 160;  // current point, pixels from the left
  int16_t pen_y = 100;  // current point, pixels from the top
  int16_t frac_x = FRACTION_HALF;
  int16_t frac_y = FRACTION_HALF;
  int16_t heading = 0;  // whole degrees, 0 up, 90 right
  int16_t pen_colour = 3;
  int16_t pen_size = 1;
  int16_t step_x = 1;
  int16_t step_y = 1;
  int16_t sprite_number = 0;  // 1..17, 0 none
  uint16_t sprite_store_segment = 0;
  uint16_t sprite_store_offset = 0;  // 0: none selected
  int16_t fill_target = 0;
};

}  // namespace qz

// The text window, cursor, colours and pages that all screen output works through.
#pragma once

#include <cstdint>

namespace qz {

struct SavedWindow {
  int16_t left = 0, right = 39, top = 0, bottom = 24, col = 0, row = 0;
};

struct ScreenState {
  int16_t cursor_col = 0;
  int16_t cursor_row = 0;
  int16_t win_left = 0;
  int16_t win_right = 39;
  int16_t win_top = 0;
  int16_t win_bottom = 24;
  SavedWindow saved;
  int16_t max_col = 39;
  int16_t max_row = 24;
  int16_t attribute = 7;
  int16_t line_step = 1;
  int16_t cursor_kind = 1;
  int16_t video_mode = 0;
  int16_t show_page = 0;
  int16_t write_page = 0;
  int16_t xor_text = 0;
  int16_t cursor_end_line = 7;
  int16_t screen_width_px = 0;
  int16_t screen_height_px = 0;
};

// Modes 4 and up draw in dots; the lower ones are text modes.
inline bool graphics_mode(const ScreenState& s) {
  return s.video_mode >= 4;
}

}  // namespace qz

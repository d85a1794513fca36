// The pen, its heading and colour, and the selected sprite of the graphics statement. The
// state is set once at start-up and lives for the whole run.
#pragma once

#include <cstdint>

#include "machine/machine.h"
#include "runtime/screen_state.h"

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
  // The pen's dots of lines and turtle moves go straight into video memory; cleared, each
  // goes through the BIOS dot service (the same pixels, slower: for comparing the two).
  bool direct_dots = true;
};

// The screen kept in memory by G x s: and brought back by G x:. The two DOS blocks are
// allocated on first use and kept to the end of the run.
struct ScreenStash {
  uint16_t text_block = 0;      // 0x400 paragraphs: bytes of segment B800h
  uint16_t plane_block = 0;     // 0x1C00 paragraphs: bytes of A000h, plane p from p x 0x700
  bool text_stashed = false;    // the text block holds a stashed screen
  bool planes_stashed = false;  // so does the plane block
  bool fields_stashed = false;  // the screen fields below hold a stash
  // The characters drawn on each kind of screen as it was stashed (what the screen dump
  // shows in graphics modes), kept beside its memory.
  BiosVideo::GraphicsChars text_chars{}, plane_chars{};
  // The text screen's fields as they were stashed.
  int16_t attribute = 0;
  int16_t cursor_col = 0, cursor_row = 0;
  int16_t win_left = 0, win_right = 0, win_top = 0, win_bottom = 0;
  SavedWindow saved{0, 0, 0, 0, 0, 0};
};

}  // namespace qz

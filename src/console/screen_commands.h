// The screen commands of T s:: cursor placement, windows, video modes, pages, colours,
// cursor shapes, pauses, boxes, text at a place and repetition.
#pragma once

#include <cstdint>

namespace qz {

struct Interpreter;

// Runs the command list at the line cursor.
void screen_commands(Interpreter& in);
// At most two decimal digits at the line cursor (0 when there is none).
int16_t read_two_digits(Interpreter& in);

// The commands with their own operations (each reads its further arguments at the cursor).
void set_cursor_shape(Interpreter& in, int16_t n);
// n = NO_VALUE exchanges the window with the saved one; otherwise n is the left column and
// right, top and bottom follow.
void set_window(Interpreter& in, int16_t n);
// Mode n, with the letter after it: c or m (colour or mono display), or ? (only when the
// mode differs).
void set_video_mode(Interpreter& in, int16_t n);
void walk_cursor(Interpreter& in);
void put_text_at(Interpreter& in);

}  // namespace qz

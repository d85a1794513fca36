// Screen output: every character shown goes through put_char, which keeps the cursor
// inside the text window, scrolls, pages and echoes to the printer.
#pragma once

#include <cstdint>

namespace qz {

struct Interpreter;

void put_char(Interpreter& in, uint16_t c);
void set_cursor(Interpreter& in, int16_t col, int16_t row);
void printer_put(Interpreter& in, uint8_t c);
void set_foreground(Interpreter& in, int16_t n);
void set_background(Interpreter& in, int16_t n);
// Lines, boxes and filled rectangles from the cursor. kind 0 blank or solid, 1 single
// line, anything else double line.
void draw_box(Interpreter& in, int16_t kind, int16_t width, int16_t height);
// Draws the software cursor in graphics modes, or removes it when called again.
void toggle_cursor(Interpreter& in);
// Start-up screen state and video mode 0.
void init_screen(Interpreter& in);

}  // namespace qz

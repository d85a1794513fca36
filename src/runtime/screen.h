// Screen output: every character shown goes through put_char, which keeps the cursor
// inside the text window, scrolls, pages and echoes to the printer.
#pragma once

#include <cstdint>
#include <span>

namespace qz {

struct Interpreter;

void put_char(Interpreter& in, uint16_t c);
// put_char of each character in turn, with the same screen, cursor and transcript; runs of
// glyphs in a text mode are written into the page at once, the cursor placed once.
void put_chars(Interpreter& in, std::span<const uint8_t> text);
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
// Sets video mode n and resets the screen state for it: the window becomes the whole
// screen, both pages 0, and the screen is cleared.
void change_video_mode(Interpreter& in, int16_t n);
// True while a graphics font draws the text (the cursor is then held in pixels).
bool graphics_font_selected(const Interpreter& in);

// Colour services of the video BIOS that screen commands pass values to unchanged.
void video_background_border(Interpreter& in, uint8_t n);                  // 0Bh, BH = 0
void video_select_palette(Interpreter& in, uint8_t id);                    // 0Bh, BH = 1
void video_palette_register(Interpreter& in, uint8_t reg, uint8_t value);  // 10h/00h
void video_overscan(Interpreter& in, uint8_t value);                       // 10h/01h
void video_dac_register(Interpreter& in, uint16_t reg, uint8_t r, uint8_t g, uint8_t b);

}  // namespace qz

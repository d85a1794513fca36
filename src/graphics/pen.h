// The pen of the graphics statement: turtle moves and turns, lines, bars and arcs. All
// of them draw with write_dot in the pen's colour and size and the XOR flag of the screen,
// and keep the pen's position, sub-pixel remainders and heading in the GraphicsState.
#pragma once

#include <cstdint>

namespace qz {

struct Interpreter;
struct GraphicsState;

// Sines of 0..90 degrees in thousandths, as the turtle uses them.
extern const int16_t SINE_TABLE[91];

// The sine of `angle` degrees in thousandths (any angle; the turtle passes 0..449).
int16_t sine_of(int angle);
// Turns the heading by `delta` degrees, keeping it in 0..359.
void turn_by(GraphicsState& g, int delta);
// Brings the heading into 0..359 (after a sub-command set it to anything).
void normalise_heading(GraphicsState& g);

// One step of the pen's remainder and position along x (or y) by `amount` thousandths of
// a quarter pixel, wrapping around the screen's `size` in pixels.
void step_axis(int16_t& pen, int16_t& frac, int amount, int size);

// Draws the current point, then moves `n` units along the heading, drawing every new
// point; the pen wraps around the screen edges.
void turtle_forward(Interpreter& in, int16_t n);
// A line from the current point to (tx, ty): vertical and horizontal lines run to the
// target as given, other lines to the target clipped to the screen.
void draw_line_to(Interpreter& in, int16_t tx, int16_t ty);
// A filled bar of w columns of h single dots from the current point, right and down; the
// pen ends w right (when w > 0) and h down.
void fill_bar(Interpreter& in, int16_t w, int16_t h);
// A polygon of 9-degree chords of radius r around the current point for `angle` degrees;
// the pen stays on the centre and the heading turns by the angle.
void draw_arc(Interpreter& in, int16_t r, int16_t angle);

}  // namespace qz

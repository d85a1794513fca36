// G: runs the sub-commands of its text one after another: turtle moves and turns, lines,
// bars, arcs, flood fill, clearing, delays, repeat groups and sprites. With the x modifier
// it saves or loads a picture instead, or stashes or restores the screen.
#include "expr/evaluator.h"
#include "graphics/flood_fill.h"
#include "graphics/pen.h"
#include "graphics/pictures.h"
#include "graphics/sprites.h"
#include "graphics/statements.h"
#include "machine/bios_clock.h"
#include "runtime/errors.h"
#include "runtime/interpreter.h"
#include "runtime/line_cursor.h"

namespace qz {
namespace {

struct Pair {
  int16_t first, second;
};

// Two arguments: a "," directly after the first is stepped over, so "10,20" and "10 20"
// read alike.
Pair two_arguments(Interpreter& in) {
  const int16_t first = eval_int(in);
  if (in.at_cursor() == ',') ++in.cursor;
  return {first, eval_int(in)};
}

void set_colour(Interpreter& in) {
  GraphicsState& g = in.graphics;
  g.pen_colour = eval_int(in);
  if (in.at_cursor() == ',') {
    ++in.cursor;
    g.pen_size = eval_int(in);
  }
}

// Clears the screen through the BIOS scroll service, every text row of the mode.
void clear_screen(Interpreter& in) {
  const ScreenState& s = in.screen;
  in.m.video().scroll(true, 0, 0, 0, 0, uint8_t(s.max_row), uint8_t(s.max_col));
}

void delay(Interpreter& in, int16_t n) {
  if (n <= 0) return;
  in.m.bios_clock().delay_until(in.m.clock().now_micros() + uint64_t(n) * DELAY_UNIT_MICROS);
}

}  // namespace

void graphics_statement(Interpreter& in) {
  if (in.mods.x) {
    transfer_picture(in);
    return;
  }
  if (!graphics_mode(in.screen)) {
    report_error(in, Error::Mode);
    return;
  }
  GraphicsState& g = in.graphics;
  // One repeat group per statement: an inner "*" replaces the outer group.
  int repeat = 0;
  uint16_t group_start = in.cursor;
  for (;;) {
    if (in.at_cursor() == 0) return;
    // A repeat group can make one line run for hours: a stop ends it between sub-commands.
    in.m.stop_point();
    const uint8_t letter = to_lower(in.line()[in.cursor++]);
    switch (letter) {
      case 'a': {
        const Pair p = two_arguments(in);
        draw_arc(in, p.first, p.second);
        break;
      }
      case 'b': {
        const Pair p = two_arguments(in);
        fill_bar(in, p.first, p.second);
        break;
      }
      case 'c':
        set_colour(in);
        break;
      case 'd': {
        const Pair p = two_arguments(in);
        if (g.sprite_number != 0) {
          move_sprite_to(in, p.first, p.second);
        } else {
          draw_line_to(in, p.first, p.second);
        }
        break;
      }
      case 'e':
        clear_screen(in);
        break;
      case 'f': {
        const int16_t n = eval_int(in);
        if (g.sprite_number != 0) {
          sprite_forward(in, n);
        } else {
          turtle_forward(in, n);
        }
        break;
      }
      case 'g': {
        park_sprite(in);
        const Pair p = two_arguments(in);
        g.pen_x = p.first;
        g.pen_y = p.second;
        g.frac_x = g.frac_y = FRACTION_HALF;
        break;
      }
      case 'h':
        g.heading = eval_int(in);
        break;
      case 'j':
        join_sprite(in, eval_int(in));
        break;
      case 'l':
        g.heading = int16_t(g.heading - eval_int(in));
        break;
      case 'o':
        in.screen.xor_text = eval_int(in) != 0 ? 0x80 : 0;
        break;
      case 'p':
        flood_fill(in, g.pen_x, g.pen_y, eval_int(in));
        break;
      case 'r':
        g.heading = int16_t(g.heading + eval_int(in));
        break;
      case 's':
        sprite_command(in);
        break;
      case 'w':
        delay(in, eval_int(in));
        break;
      case 'x':
        g.step_x = eval_int(in);
        break;
      case 'y':
        g.step_y = eval_int(in);
        break;
      case '*':
        repeat = eval_int(in);
        if (in.at_cursor() == '(') ++in.cursor;
        group_start = in.cursor;
        break;
      case ')':
        if (--repeat > 0) in.cursor = group_start;
        break;
      default:
        report_error(in, Error::Syntax);
        return;
    }
    normalise_heading(g);
    skip_blanks(in);
    if (in.at_cursor() == ';') {
      ++in.cursor;
      skip_blanks(in);
    }
  }
}

}  // namespace qz

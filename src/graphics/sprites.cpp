// Sprites: the picture of the current sprite follows its pen, and each sprite's pen is
// kept in a TurtleRecord of the selected SpriteStore while another one is current.
#include "graphics/sprites.h"

#include <algorithm>

#include "expr/evaluator.h"
#include "expr/variable_store.h"
#include "graphics/pen.h"
#include "graphics/video_primitives.h"
#include "machine/dos_memory.h"
#include "runtime/errors.h"
#include "runtime/interpreter.h"
#include "runtime/line_cursor.h"

namespace qz {
namespace {

// A file loaded into a memory block keeps its name in the block's first 16 bytes.
constexpr uint16_t BLOCK_DATA_OFFSET = 16;

bool store_selected(const GraphicsState& g) {
  return g.sprite_store_offset != 0;
}

// A sprite number as the sub-commands accept it: 0 (none) unless a store is selected and
// the number is 1..17.
int16_t usable_sprite(const GraphicsState& g, int16_t n) {
  return (n < 0 || n > LAST_SPRITE || !store_selected(g)) ? int16_t(0) : n;
}

void put_current(Interpreter& in, int16_t x, int16_t y) {
  const GraphicsState& g = in.graphics;
  put_sprite(in.m.video(), g.sprite_store_offset, g.sprite_number, x, y, TEXT_SEG,
             in.screen.video_mode, in.screen.xor_text, g.sprite_store_segment);
}

uint16_t record_offset(const GraphicsState& g, int16_t n) {
  return uint16_t(g.sprite_store_offset + TURTLE_RECORDS + TURTLE_RECORD_SIZE * (n - 1));
}

void show_sprite(Interpreter& in) {
  GraphicsState& g = in.graphics;
  park_sprite(in);
  int16_t n = usable_sprite(g, eval_int(in));
  // Modes 13 and up have one picture; the number only chooses the TurtleRecord.
  if (in.screen.video_mode >= 13 && n != 0) n = 1;
  g.sprite_number = n;
  if (n != 0) put_current(in, g.pen_x, g.pen_y);
}

// A string variable of at least SPRITE_STORE_SIZE characters, or a file loaded into a
// memory block large enough to hold a store (the TurtleRecords are written into it).
void select_store(Interpreter& in) {
  GraphicsState& g = in.graphics;
  if (!lookup_variable(in, false)) {
    report_error(in, Error::Sprite);
    return;
  }
  if (!top_is_variable(in)) {
    drop_operand(in);
    report_error(in, Error::Sprite);
    return;
  }
  const VariableEntry e = top_variable(in);
  drop_operand(in);
  if (e.kind() == VAR_STRING && e.bound() >= SPRITE_STORE_SIZE) {
    g.sprite_store_segment = DATA_SEG;
    g.sprite_store_offset = e.text();
  } else if (e.kind() == VAR_BLOCK && in.m.dos_memory().block_paragraphs(e.text()) * 16 >=
                                          BLOCK_DATA_OFFSET + SPRITE_STORE_SIZE) {
    g.sprite_store_segment = e.text();
    g.sprite_store_offset = BLOCK_DATA_OFFSET;
  } else {
    report_error(in, Error::Sprite);
  }
}

}  // namespace

void sprite_command(Interpreter& in) {
  skip_blanks(in);
  const uint8_t c = in.at_cursor();
  if ((c >= '0' && c <= '9') || c == '(') {
    show_sprite(in);
  } else {
    select_store(in);
  }
}

void park_sprite(Interpreter& in) {
  GraphicsState& g = in.graphics;
  if (g.sprite_number != 0) {
    Memory& mem = in.m.memory();
    const uint16_t seg = g.sprite_store_segment;
    const uint16_t at = record_offset(g, g.sprite_number);
    mem.write16(seg, at, uint16_t(g.pen_x));
    mem.write16(seg, uint16_t(at + 2), uint16_t(g.frac_x));
    mem.write16(seg, uint16_t(at + 4), uint16_t(g.pen_y));
    mem.write16(seg, uint16_t(at + 6), uint16_t(g.frac_y));
    mem.write16(seg, uint16_t(at + 8), uint16_t(g.heading));
  }
  g.sprite_number = 0;
}

void join_sprite(Interpreter& in, int16_t n) {
  GraphicsState& g = in.graphics;
  park_sprite(in);
  n = usable_sprite(g, n);
  g.sprite_number = n;
  if (n == 0) return;
  const Memory& mem = in.m.memory();
  const uint16_t seg = g.sprite_store_segment;
  const uint16_t at = record_offset(g, n);
  g.pen_x = int16_t(mem.read16(seg, at));
  g.frac_x = int16_t(mem.read16(seg, uint16_t(at + 2)));
  g.pen_y = int16_t(mem.read16(seg, uint16_t(at + 4)));
  g.frac_y = int16_t(mem.read16(seg, uint16_t(at + 6)));
  g.heading = int16_t(mem.read16(seg, uint16_t(at + 8)));
}

void move_sprite_to(Interpreter& in, int16_t tx, int16_t ty) {
  GraphicsState& g = in.graphics;
  const ScreenState& s = in.screen;
  tx = int16_t(std::clamp<int>(tx, 0, s.screen_width_px - 1));
  ty = int16_t(std::clamp<int>(ty, 0, s.screen_height_px - 1));
  // Modes below 13 always XOR and leave the old picture; XOR in the others removes it.
  if (s.xor_text != 0 && s.video_mode >= 13) put_current(in, g.pen_x, g.pen_y);
  put_current(in, tx, ty);
  g.pen_x = tx;
  g.pen_y = ty;
  g.frac_x = g.frac_y = FRACTION_HALF;
}

void sprite_forward(Interpreter& in, int16_t n) {
  GraphicsState& g = in.graphics;
  const ScreenState& s = in.screen;
  const int16_t old_x = g.pen_x, old_y = g.pen_y;
  const int sine = sine_of(g.heading);
  const int cosine = -sine_of(g.heading + 90);
  // 16-bit counts: a negative product runs 65536 + product steps.
  for (uint16_t k = uint16_t(n * g.step_x); k != 0; --k) {
    step_axis(g.pen_x, g.frac_x, sine, s.screen_width_px);
  }
  for (uint16_t k = uint16_t(n * g.step_y); k != 0; --k) {
    step_axis(g.pen_y, g.frac_y, cosine, s.screen_height_px);
  }
  // The picture moves only when it would land on another byte or line of video memory.
  bool moved;
  if (s.video_mode == 19) {
    moved = g.pen_x != old_x || g.pen_y != old_y;
  } else if (s.video_mode >= 13) {
    moved = (g.pen_x >> 3) != (old_x >> 3) || g.pen_y != old_y;
  } else {
    moved = (g.pen_x >> 2) != (old_x >> 2) || (g.pen_y >> 1) != (old_y >> 1);
  }
  if (!moved) return;
  put_current(in, g.pen_x, g.pen_y);
  // With XOR the second put removes the old picture; a copy leaves it, as d does.
  if (s.video_mode < 13 || s.xor_text != 0) put_current(in, old_x, old_y);
}

}  // namespace qz

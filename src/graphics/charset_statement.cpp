// N: changes how characters look and how keys arrive. Its modifiers choose the form:
//   N x:  pairs "key,code" for the key translation table (with s: start from identity)
//   N h:  the pitch of the cursor grid with a graphics font: rows, then columns (pixels)
//   N s:  selects a graphics font held in a variable, with up to three colours, or drops it
//   N:    an 8x8 glyph for a code 128..255, 64 dots (off) and slashes (on), row by row,
//         which may run on over the following program lines
#include <optional>

#include "expr/evaluator.h"
#include "expr/variable_store.h"
#include "graphics/statements.h"
#include "machine/dos_memory.h"
#include "runtime/errors.h"
#include "runtime/graphic_text.h"
#include "runtime/interpreter.h"
#include "runtime/line_cursor.h"
#include "runtime/screen.h"

namespace qz {
namespace {

constexpr uint16_t USER_GLYPH_TABLE_SIZE = 1024;  // 8 bytes for each code 128..255
constexpr uint16_t KEY_TABLE_SIZE = 256;
// Interrupt vector 1Fh: where the BIOS finds the glyphs of the codes 128..255 that it draws
// in the colour-graphics modes.
constexpr uint16_t GLYPH_VECTOR = 0x1F * 4;
// The header bytes of a FontImage that selecting a font reads.
constexpr uint16_t HEADER_BYTES = 15;

// A block of the data-segment heap; 0 when there is no room.
uint16_t allocate_table(Interpreter& in, uint16_t size) {
  return uint16_t(in.m.dos_memory().heap().allocate(size));
}

// An integer argument; nothing when no expression stands at the cursor (the cursor has not
// moved then), which would otherwise leave the reading loop of N x: where it was for good.
std::optional<int16_t> read_argument(Interpreter& in) {
  skip_blanks(in);
  const uint16_t start = in.cursor;
  const int16_t value = eval_int(in);
  if (value == NO_VALUE && in.cursor == start) return std::nullopt;
  return value;
}

void define_user_glyph(Interpreter& in) {
  Memory& mem = in.m.memory();
  if (in.user_glyph_table == 0) {
    const uint16_t table = allocate_table(in, USER_GLYPH_TABLE_SIZE);
    if (table == 0) {
      report_error(in, Error::XSpace);
      return;
    }
    in.user_glyph_table = table;
    mem.write16(0, GLYPH_VECTOR, table);
    mem.write16(0, GLYPH_VECTOR + 2, DATA_SEG);
    // Every code c from 128 starts as the glyph of c - 128.
    mem.copy(DATA_SEG, table, ROM_SEG, ROM_GLYPH_OFFSET, USER_GLYPH_TABLE_SIZE);
  }
  const uint8_t code = in.at_cursor();
  if (code < 128) {
    report_error(in, Error::Syntax);
    return;
  }
  ++in.cursor;
  const uint16_t glyph = uint16_t(in.user_glyph_table + (code - 128) * 8);
  for (int row = 0; row < 8; ++row) {
    uint8_t bits = 0;
    for (int pixel = 0; pixel < 8; ++pixel) {
      skip_blanks(in);
      if (in.at_cursor() == 0) {
        // The glyph runs on over the next program line, which is used up here.
        fetch_line(in);
        if (in.end_of_program) return;
        skip_blanks(in);
      }
      const uint8_t c = in.at_cursor();
      if (c != '.' && c != '/') {
        report_error(in, Error::Syntax);
        return;
      }
      ++in.cursor;
      bits = uint8_t(bits << 1 | (c == '/' ? 1 : 0));
    }
    mem.write8(DATA_SEG, uint16_t(glyph + row), bits);
  }
}

void set_key_translation(Interpreter& in) {
  Memory& mem = in.m.memory();
  const bool fresh = in.key_table == 0;
  if (fresh) {
    const uint16_t table = allocate_table(in, KEY_TABLE_SIZE);
    if (table == 0) {
      report_error(in, Error::XSpace);
      return;
    }
    in.key_table = table;
  }
  if (fresh || in.mods.s) {
    for (int k = 0; k < KEY_TABLE_SIZE; ++k)
      mem.write8(DATA_SEG, uint16_t(in.key_table + k), uint8_t(k));
  }
  // Pairs "key,code", separated by ";" or blanks.
  for (;;) {
    skip_blanks(in);
    if (in.at_cursor() == 0) return;
    const std::optional<int16_t> key = read_argument(in);
    if (!key) break;
    skip_blanks(in);
    if (in.at_cursor() == ',') {
      ++in.cursor;
      skip_blanks(in);
    }
    const std::optional<int16_t> code = read_argument(in);
    if (!code) break;
    mem.write8(DATA_SEG, uint16_t(in.key_table + (*key & 0xFF)), uint8_t(*code));
    skip_blanks(in);
    if (in.at_cursor() == ';') ++in.cursor;
  }
  report_error(in, Error::Syntax);
}

void set_text_pitch(Interpreter& in) {
  GraphicsFont& f = in.font;
  const int16_t rows = eval_int(in);
  f.row_pitch = rows < 1 ? 1 : rows;
  if (in.at_cursor() == ',') ++in.cursor;
  const int16_t columns = eval_int(in);
  f.column_pitch = columns < 1 ? 1 : columns;
}

// Ends a font: the cursor goes back to cells, where the BIOS cursor follows it.
void drop_font(Interpreter& in, bool was_selected) {
  if (was_selected) cursor_to_cells(in.screen);
  put_char(in, 0);
}

void select_graphics_font(Interpreter& in) {
  ScreenState& s = in.screen;
  GraphicsFont& f = in.font;
  skip_blanks(in);
  const bool was_selected = graphics_font_selected(in);
  f.font_offset = 0;
  if (!graphics_mode(s)) return;  // no graphics font in the text modes
  if (in.at_cursor() == 0) {
    s.cursor_kind = 95;
    drop_font(in, was_selected);
    return;
  }
  if (!lookup_variable(in, false)) {
    drop_font(in, was_selected);
    return;
  }
  uint16_t offset = 0, segment = 0;
  if (top_is_variable(in)) {
    const VariableEntry e = top_variable(in);
    if (e.kind() == VAR_STRING) {
      offset = e.text();
      segment = DATA_SEG;
    } else if (e.kind() == VAR_BLOCK) {
      offset = 16;  // after the file name at the block's start
      segment = e.text();
    }
  }
  drop_operand(in);
  if (segment == 0) {
    drop_font(in, was_selected);
    report_error(in, Error::Variable);
    return;
  }
  const Memory& mem = in.m.memory();
  uint8_t header[HEADER_BYTES];
  for (uint16_t i = 0; i < HEADER_BYTES; ++i) header[i] = mem.read8(segment, uint16_t(offset + i));
  if (header[0] != FONT_MAGIC) {
    drop_font(in, was_selected);
    report_error(in, Error::Font);
    return;
  }
  f.font_segment = segment;
  f.column_pitch = header[2] & 31;
  f.row_pitch = f.line_height = header[3] & 31;
  f.bytes_per_row = header[4] & 7;
  f.glyph_rows = header[5] & 31;
  f.record_size = uint16_t(f.glyph_rows * f.bytes_per_row + 1);
  const bool extended = header[6] == FONT_EXTENDED;
  f.first_code = extended ? 0 : 32;
  f.code_mask = extended ? 255 : 127;

  f.font_colours = {0, 1, 2, 3};
  skip_blanks(in);
  if (in.at_cursor() == ',') {
    ++in.cursor;
    f.font_colours[1] = uint8_t(eval_int(in));
    if (in.at_cursor() == ',') ++in.cursor;
    f.font_colours[2] = uint8_t(eval_int(in));
    if (in.at_cursor() == ',') ++in.cursor;
    f.font_colours[3] = uint8_t(eval_int(in));
  }
  s.cursor_kind = 127;  // the font's glyph 127 is the cursor
  f.font_offset = offset;
  if (!was_selected) cursor_to_pixels(s);
}

}  // namespace

void charset_statement(Interpreter& in) {
  if (in.mods.x) {
    set_key_translation(in);
  } else if (in.mods.h) {
    set_text_pitch(in);
  } else if (in.mods.s) {
    select_graphics_font(in);
  } else {
    define_user_glyph(in);
  }
}

}  // namespace qz

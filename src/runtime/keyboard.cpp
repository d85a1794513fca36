/*
 * Reads one key as a code from 0 to 255: get_key toggles the cursor on around the read, translates
 * the code through the key table unless the x modifier is set, and echoes code 3's raw word in
 * hex.
 */
#include "runtime/keyboard.h"

#include <cstdio>

#include "machine/bios_keyboard.h"
#include "runtime/interpreter.h"
#include "runtime/screen.h"

namespace qz {

uint16_t get_key(Interpreter& in) {
  toggle_cursor(in);
  uint16_t word = in.m.keyboard().read();
  uint16_t code = key_code(word);
  toggle_cursor(in);
  // The table made by N x: maps each code by its low byte.
  if (in.key_table != 0 && !in.mods.x) {
    code = in.m.memory().read8(DATA_SEG, uint16_t(in.key_table + (code & 0xFF)));
  }
  if (code == 3) {
    char text[16];
    std::snprintf(text, sizeof text, "%x,", unsigned(word));
    in.m.dos_console_out(text);
  }
  return code;
}

uint16_t get_key_nocursor(Interpreter& in) {
  int16_t kind = in.screen.cursor_kind;
  in.screen.cursor_kind = 0;
  uint16_t code = get_key(in);
  in.screen.cursor_kind = kind;
  return code;
}

bool key_ready(Interpreter& in) {
  return in.m.dos_input_status();
}

void flush_keys(Interpreter& in) {
  while (key_ready(in)) get_key(in);
}

}  // namespace qz

// Keyboard input: every key the interpreter reads comes through get_key as one code from
// 0 to 255 (character code, or scan code + 128 for keys without a character).
#pragma once

#include <cstdint>

namespace qz {

struct Interpreter;

uint16_t get_key(Interpreter& in);
// get_key without the software cursor of the graphics modes.
uint16_t get_key_nocursor(Interpreter& in);
bool key_ready(Interpreter& in);
void flush_keys(Interpreter& in);
// The code of a BIOS key word: the character, or the scan code + 128 when there is none.
inline uint16_t key_code(uint16_t word) {
  uint8_t ch = uint8_t(word);
  return ch != 0 ? ch : uint16_t((word >> 8) + 128);
}

}  // namespace qz

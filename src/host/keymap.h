// Keys as a PC keyboard with a US layout makes them: BIOS words of scan code (high byte)
// and character (low byte). The one table of the keys every front end and the key script
// share.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace qz {

// The word for a character code (0-255) typed on its own key: ASCII characters get the
// scan code of their key, Enter 13, Tab 9, Backspace 8, Escape 27, Ctrl-letters 1-26;
// other codes have scan code 0.
uint16_t key_word_for_char(uint8_t code);

// Named keys of the key script, without braces: "Enter", "F1", "S-F10", "Home", "Ctrl-C".
std::optional<uint16_t> key_word_for_name(std::string_view name);

// Keys that have a name rather than a character of their own.
enum class NamedKey : uint8_t {
  Enter,
  Esc,
  Tab,
  Backspace,
  F1,
  F2,
  F3,
  F4,
  F5,
  F6,
  F7,
  F8,
  F9,
  F10,
  Home,
  Up,
  PgUp,
  Left,
  Right,
  End,
  Down,
  PgDn,
  Ins,
  Del,
};

// Function key n (1 to 10).
constexpr NamedKey function_key(int n) {
  return NamedKey(int(NamedKey::F1) + n - 1);
}

// The modifier keys held with a key.
struct KeyMods {
  bool shift = false, ctrl = false, alt = false;
};

// The word of a named key with the modifiers held, as the BIOS keyboard service gives it:
// F1-F10 3Bh-44h, with Shift 54h-5Dh, with Ctrl 5Eh-67h, with Alt 68h-71h; Ctrl with Left,
// Right, End, PgDn, Home and PgUp 73h-77h and 84h; Shift-Tab 0F00h, Ctrl-Enter 1C0Ah,
// Ctrl-Backspace 0E7Fh. Alt counts before Ctrl and Ctrl before Shift, as in the keyboard's
// own handler; a combination the keyboard has no code for gives the key's plain word.
uint16_t named_key_word(NamedKey key, KeyMods mods = {});

// Ctrl with a character key: Ctrl-A to Ctrl-Z (codes 1-26 with the letter's scan code,
// either case), Ctrl-2 or Ctrl-@ (0300h), Ctrl-[ (1A1Bh), Ctrl-\ (2B1Ch), Ctrl-] (1B1Dh),
// Ctrl-6 or Ctrl-^ (071Eh) and Ctrl-minus or Ctrl-_ (0C1Fh). Nothing for other keys, which
// the PC keyboard ignores with Ctrl held.
std::optional<uint16_t> ctrl_key_word(uint8_t ascii);

// Alt with a letter, a digit, minus or equals: the key's scan code and no character
// (Alt-A 1E00h, Alt-1 7800h, Alt-0 8100h). Nothing for other keys.
std::optional<uint16_t> alt_key_word(uint8_t ascii);

// Scan codes of keys without a character.
namespace scan {
inline constexpr uint8_t F1 = 0x3B;        // F1..F10 are 0x3B..0x44
inline constexpr uint8_t SHIFT_F1 = 0x54;  // Shift-F1..F10 are 0x54..0x5D
inline constexpr uint8_t CTRL_F1 = 0x5E;   // Ctrl-F1..F10 are 0x5E..0x67
inline constexpr uint8_t ALT_F1 = 0x68;    // Alt-F1..F10 are 0x68..0x71
inline constexpr uint8_t HOME = 0x47, UP = 0x48, PG_UP = 0x49, LEFT = 0x4B, RIGHT = 0x4D,
                         END = 0x4F, DOWN = 0x50, PG_DN = 0x51, INS = 0x52, DEL = 0x53;
}  // namespace scan

}  // namespace qz

// Keys as a PC keyboard with a US layout makes them: BIOS words of scan code (high byte)
// and character (low byte).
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

// Scan codes of keys without a character.
namespace scan {
inline constexpr uint8_t F1 = 0x3B;        // F1..F10 are 0x3B..0x44
inline constexpr uint8_t SHIFT_F1 = 0x54;  // Shift-F1..F10 are 0x54..0x5D
inline constexpr uint8_t HOME = 0x47, UP = 0x48, PG_UP = 0x49, LEFT = 0x4B, RIGHT = 0x4D,
                         END = 0x4F, DOWN = 0x50, PG_DN = 0x51, INS = 0x52, DEL = 0x53;
}  // namespace scan

}  // namespace qz

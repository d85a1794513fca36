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
inline constexpr uint8_t kF1 = 0x3B;       // F1..F10 are 0x3B..0x44
inline constexpr uint8_t kShiftF1 = 0x54;  // Shift-F1..F10 are 0x54..0x5D
inline constexpr uint8_t kHome = 0x47, kUp = 0x48, kPgUp = 0x49, kLeft = 0x4B, kRight = 0x4D,
                         kEnd = 0x4F, kDown = 0x50, kPgDn = 0x51, kIns = 0x52, kDel = 0x53;
}  // namespace scan

}  // namespace qz

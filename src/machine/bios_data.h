// The BIOS data area (segment 0040h): where the BIOS keeps its state, which programs read
// and write there.
#pragma once

#include <cstdint>

namespace qz::bda {

inline constexpr uint16_t EQUIPMENT = 0x10;
inline constexpr uint16_t KBD_HEAD = 0x1A;
inline constexpr uint16_t KBD_TAIL = 0x1C;
inline constexpr uint16_t KBD_BUFFER = 0x1E;
inline constexpr uint16_t VIDEO_MODE = 0x49;
inline constexpr uint16_t COLUMNS = 0x4A;
inline constexpr uint16_t PAGE_SIZE = 0x4C;
inline constexpr uint16_t PAGE_START = 0x4E;
inline constexpr uint16_t CURSOR_POS = 0x50;  // 8 words: column low, row high
inline constexpr uint16_t CURSOR_SHAPE = 0x60;
inline constexpr uint16_t ACTIVE_PAGE = 0x62;
inline constexpr uint16_t TICKS = 0x6C;
inline constexpr uint16_t KBD_START = 0x80;
inline constexpr uint16_t KBD_END = 0x82;
inline constexpr uint16_t CGA_MODE = 0x65;     // the colour adapter's mode register
inline constexpr uint16_t CGA_PALETTE = 0x66;  // its colour-select register
inline constexpr uint16_t ROWS = 0x84;         // rows - 1
inline constexpr uint16_t CHAR_HEIGHT = 0x85;

}  // namespace qz::bda

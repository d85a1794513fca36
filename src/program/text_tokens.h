// The token bytes written into a loaded program text in place of names once they have been
// resolved, so that later runs of the line need no search. They are at or above 0xFA, so they
// never look like line ends. The file on disk never holds them.
#pragma once

#include <cstdint>

namespace qz {

// A variable name of two or more characters: VAR_TOKEN, the VariableTable index + 32, then
// FILL_BYTE for each further character of the name.
inline constexpr uint8_t VAR_TOKEN = 0xFA;
// The first two characters of a label name: LABEL_TOKEN, then the LabelTable index + 32.
inline constexpr uint8_t LABEL_TOKEN = 0xFD;
inline constexpr uint8_t FILL_BYTE = 0xFB;

// Entries at or past these indexes get no token (index + 32 must stay a byte).
inline constexpr uint16_t VAR_TOKEN_LIMIT = 220;
inline constexpr uint16_t LABEL_TOKEN_LIMIT = 200;

}  // namespace qz

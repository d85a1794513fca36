// Storing the low bytes of a 64-bit word, for the code that moves texts a word at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace qz {

// Stores the low `count` (below 8) bytes of w at `to`, in memory order (little-endian).
inline void store_low_bytes(uint8_t* to, uint64_t w, std::size_t count) {
  if (count & 4) {
    const uint32_t part = uint32_t(w);
    std::memcpy(to, &part, 4);
    to += 4;
    w >>= 32;
  }
  if (count & 2) {
    const uint16_t part = uint16_t(w);
    std::memcpy(to, &part, 2);
    to += 2;
    w >>= 16;
  }
  if (count & 1) *to = uint8_t(w);
}

}  // namespace qz

// What DOS tells a program of its surroundings: its version (30h, and the VER command), the
// date (2Ah, from the host's clock) and the environment's variables.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qz {

// The DOS version the emulated PC runs: 5.00.
inline constexpr uint8_t DOS_VERSION_MAJOR = 5, DOS_VERSION_MINOR = 0;

struct DosDate {
  uint16_t year;
  uint8_t month, day, weekday;
};

DosDate dos_date();
std::optional<std::string> dos_getenv(std::string_view name);

}  // namespace qz

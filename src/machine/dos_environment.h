// What DOS tells a program of its surroundings: the date (2Ah, from the host's clock) and
// the environment's variables.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qz {

struct DosDate {
  uint16_t year;
  uint8_t month, day, weekday;
};

DosDate dos_date();
std::optional<std::string> dos_getenv(std::string_view name);

}  // namespace qz

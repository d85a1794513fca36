// Key scripts: the keys a run is given, in the notation of the command line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qz {

// The largest key script file read (a key script is typed by hand or recorded: far smaller).
inline constexpr std::size_t KEY_SCRIPT_FILE_LIMIT = 16u << 20;

struct ScriptKey {
  uint16_t word = 0;                   // BIOS key word
  std::optional<uint32_t> wait_ticks;  // typed this many ticks after the key before
};

// Parses UTF-8 script text; on a fault gives nothing and a one-line message in `error`.
std::optional<std::vector<ScriptKey>> parse_key_script(std::string_view text, std::string& error);

}  // namespace qz

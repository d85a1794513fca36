// Runs a fuzzed program as the start-up's memory form does: the text, ended by a zero byte,
// copied to a fixed segment, then named by segment, offset and length.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "machine/machine.h"
#include "startup/startup.h"

namespace qz_fuzz {

inline constexpr uint16_t SOURCE_SEGMENT = 0x9000;
// Enough for every statement form; endless loops end here.
inline constexpr uint64_t STATEMENT_BUDGET = 20000;

inline void run_from_memory(qz::Machine& m, std::string_view program, qz::StartOptions options) {
  for (std::size_t i = 0; i < program.size(); ++i) {
    m.memory().write8(uint16_t(SOURCE_SEGMENT + i / 16), uint16_t(i % 16), uint8_t(program[i]));
  }
  m.memory().write8(uint16_t(SOURCE_SEGMENT + program.size() / 16), uint16_t(program.size() % 16),
                    0);
  options.run.statement_budget = STATEMENT_BUDGET;
  qz::run_interpreter(m, {std::to_string(SOURCE_SEGMENT), "0", std::to_string(program.size() + 1)},
                      options);
}

}  // namespace qz_fuzz

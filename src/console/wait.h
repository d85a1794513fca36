// Timing shared by the statements that wait: deadlines counted in clock ticks.
#pragma once

#include <cstdint>

namespace qz {

struct Interpreter;

// The moment (on the machine's clock) at which the tick count, read as `start` just now,
// has moved on by `ticks`.
uint64_t tick_deadline_us(Interpreter& in, uint32_t start, uint32_t ticks);

// An integer argument through eval_int; false when no value could be read there (the
// evaluator has reported what it found, or there was nothing).
bool read_int(Interpreter& in, int16_t& value);

}  // namespace qz

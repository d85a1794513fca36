// The accept statement's key wait with the answer deadline.
#pragma once

#include <cstdint>

namespace qz {

struct Interpreter;

// Waits for a key until the answer deadline of the running A:; gives the key's code, or
// 13 when the deadline has passed.
uint16_t wait_key_timed(Interpreter& in);

// Writes %a (value 0 of the NumberPool).
void set_attempts(Interpreter& in, float value);

}  // namespace qz

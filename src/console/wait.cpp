// W: pauses for tenths of a second; a key cuts the pause short.
#include "console/wait.h"

#include "console/statements.h"
#include "expr/evaluator.h"
#include "machine/bios_clock.h"
#include "machine/bios_keyboard.h"
#include "runtime/interpreter.h"
#include "runtime/keyboard.h"

namespace qz {

uint64_t tick_deadline_us(Interpreter& in, uint32_t start, uint32_t ticks) {
  uint64_t now = in.m.clock().now_micros();
  uint64_t day_start = now - now % MICROS_PER_DAY;
  return day_start + ticks_to_micros(uint64_t(start) + ticks);
}

bool read_int(Interpreter& in, int16_t& value) {
  value = eval_int(in);
  return value != NO_VALUE;
}

void wait_statement(Interpreter& in) {
  uint32_t start = in.m.bios_clock().read_ticks();
  flush_keys(in);  // keys typed ahead do not end the wait
  int32_t n = eval_int(in);
  if (n < 0) n = 0;
  uint64_t deadline = tick_deadline_us(in, start, uint32_t(n) * 182 / 100);
  // Not a key read: an untyped scripted key is not typed for it.
  if (!in.m.keyboard().wait(deadline, false)) return;
  // key_ready lets DOS act on a Ctrl-C; any other key ends the wait, and is taken unless
  // the h modifier leaves it for the next statement that reads keys.
  if (key_ready(in) && !in.mods.h) get_key_nocursor(in);
}

}  // namespace qz

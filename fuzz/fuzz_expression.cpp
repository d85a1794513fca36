// Fuzz target: one expression evaluated alone, with silent errors, on a fresh interpreter.
// Whatever the text, the operand stack must hold exactly one value after a success and
// none after a failure, and nothing may be read or written outside its buffer.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "expr/evaluator.h"
#include "expr/variable_store.h"
#include "machine/dos_memory.h"
#include "machine/machine.h"
#include "runtime/interpreter.h"
#include "startup/startup.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size > 256) return 0;
  qz::Machine m(qz::ClockMode::Virtual);
  qz::Interpreter in(m);
  in.main_segment = m.dos_memory().alloc_block(2048);
  in.max_program_length = 32767;
  in.text_segment = in.main_segment;
  qz::init_interpreter(in);
  in.options.silent_errors = true;
  in.no_patch = true;  // the text is not a line of the program
  // The line as fetch_line leaves it: the bytes up to the first control byte, then zeros.
  uint8_t* line = in.line();
  std::size_t n = 0;
  while (n < size && data[n] >= 32) ++n;
  std::memcpy(line, data, n);
  std::memset(line + n, 0, qz::ds::LINE_BUFFER_SIZE + 1 - n);
  try {
    qz::reset_scratch(in);
    bool ok = qz::eval_expression(in);
    if (in.expr.depth != (ok ? 1 : 0)) std::abort();
    if (ok) qz::pop_string(in);
    if (in.cursor > qz::ds::LINE_BUFFER_SIZE) std::abort();
  } catch (const qz::RunEnded&) {
    // a built-in that reads a key ends the run when none can come
  }
  return 0;
}

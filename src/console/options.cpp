// P: sets the answer options and a few others; its two write forms put a byte into the
// emulated PC's memory (x) or out on one of its I/O ports (j).
#include <cmath>

#include "console/statements.h"
#include "expr/evaluator.h"
#include "runtime/errors.h"
#include "runtime/interpreter.h"
#include "runtime/line_cursor.h"

namespace qz {
namespace {

// A number truncated toward zero, its low 16 bits.
uint16_t low16(float value) {
  double t = std::trunc(double(value));
  if (!(t > -2147483648.0 && t < 2147483648.0)) return 0x8000;  // out of range, or NaN
  return uint16_t(int32_t(t));
}

// The write forms: "P x:offset,value" writes into segment %a, "P j:port,value" to a port.
// False when an expression fails.
bool write_byte(Interpreter& in) {
  auto address = eval_number(in);
  if (!address) return false;
  if (in.at_cursor() == ',') ++in.cursor;
  auto value = eval_number(in);
  if (!value) return false;
  uint16_t a = low16(*address);
  uint8_t v = uint8_t(low16(*value));
  if (in.mods.x) {
    in.m.memory().write8(low16(in.attempts()), a, v);
  } else {
    in.m.port_out(a, v);
  }
  return true;
}

}  // namespace

void set_options(Interpreter& in) {
  in.flow.p_line = in.current_offset;
  if (in.mods.x || in.mods.j) {
    if (write_byte(in)) return;
    report_error(in, Error::Syntax);
  }
  if (in.at_cursor() == 0) return;  // an empty P: changes nothing

  AnswerOptions& o = in.options;
  if (!in.mods.s) {
    // Without s the flags start afresh; the length, time limit and file name stay.
    o.lower_case = o.upper_case = o.escape = o.strip_blanks = false;
    o.goto_answers = o.silent_errors = o.function_keys = o.printer_echo = false;
  }
  while (uint8_t c = in.at_cursor()) {
    ++in.cursor;
    switch (to_lower(c)) {
      case 'a': {
        int n = eval_int(in);
        o.max_answer_length = n < 1 ? 80 : n > 256 ? 256 : n;
        break;
      }
      case 'e':
        o.escape = true;
        break;
      case 'f':
        o.function_keys = true;
        break;
      case 'g':
        o.goto_answers = true;
        break;
      case 'i':
        o.silent_errors = true;
        break;
      case 'k': {
        // The name runs to the first blank or control character; a longer name is cut to
        // 31 characters and its rest passed over (it is not read as option letters).
        std::size_t n = 0;
        while (in.at_cursor() > ' ') {
          if (n < o.record_file.size() - 1) o.record_file[n++] = char(in.at_cursor());
          ++in.cursor;
        }
        o.record_file[n] = 0;
        break;
      }
      case 'l':
        o.lower_case = true;
        break;
      case 'p':
        o.printer_echo = true;
        break;
      case 's':
        o.strip_blanks = true;
        break;
      case 't': {
        int v = eval_int(in);
        o.time_limit_ticks = v >= 1 ? uint32_t(v) * 182 / 10 : NO_TIME_LIMIT;
        break;
      }
      case 'u':
        o.upper_case = true;
        break;
      case 'w':
        // The labels are forgotten once P: has returned: nothing else it does reads them.
        in.request.kind = HandlerRequest::ForgetLabels;
        break;
      default:
        break;
    }
  }
}

}  // namespace qz

#include "interp/compiled_line.h"

#include "expr/compiled_expression.h"
#include "expr/variable_store.h"
#include "interp/line_steps.h"
#include "runtime/interpreter.h"
#include "runtime/line_cursor.h"

namespace qz {

namespace {

// The statement of a line "C:" (blanks before it and after the colon), compiled; null
// when the line is of another form.
std::shared_ptr<CompiledCompute> compile_line(const uint8_t* line, uint16_t& at) {
  uint16_t i = 0;
  while (line[i] == ' ') ++i;
  if (to_lower(line[i]) != 'c' || line[i + 1] != ':') return nullptr;
  i = uint16_t(i + 2);
  while (line[i] == ' ') ++i;
  auto c = std::make_shared<CompiledCompute>();
  if (!compile_compute(line, i, *c)) return nullptr;
  at = i;
  return c;
}

}  // namespace

bool run_compiled_line(Interpreter& in, DecodedLine& d) {
  if (!d.compiled) {
    if (d.not_compiled) return false;
    if (!d.general_run) {
      d.general_run = true;
      return false;
    }
    d.compiled = compile_line(in.line(), d.compiled_at);
    if (!d.compiled) {
      d.not_compiled = true;
      return false;
    }
  }
  // A search or a wait passes over the line, and a trace shows it: the general path.
  if (in.search != SearchKind::None || in.waiting_for_p || in.waiting_for_m ||
      in.run.trace != nullptr)
    return false;
  note_line_passed(in);
  begin_compiled_statement(in, d);
  run_compiled_compute(in, *d.compiled);
  return true;
}

void begin_compiled_statement(Interpreter& in, const DecodedLine& d) {
  // What the dispatcher does before it calls C:'s handler, but for the high-water mark.
  in.label_name[0] = 0;
  begin_statement_line(in);
  reset_scratch(in);
  in.cursor = d.compiled_at;
}

}  // namespace qz

#include "files/machine_code.h"

#include "expr/variable_store.h"
#include "machine/x86_cpu.h"
#include "runtime/errors.h"
#include "runtime/interpreter.h"
#include "runtime/line_cursor.h"

namespace qz {
namespace {

// Emulated instructions that count as one statement against the run's statement budget:
// as many as take the time of one statement's step on the virtual clock.
constexpr uint64_t INSTRUCTIONS_PER_STATEMENT =
    STATEMENT_STEP_MICROS * X86_INSTRUCTIONS_PER_MICROSECOND;

}  // namespace

void call_machine_code(Interpreter& in) {
  skip_blanks(in);
  if (!lookup_variable(in, false) || !top_is_variable(in)) {
    report_error(in, Error::Variable);
    return;
  }
  const VariableEntry e = top_variable(in);
  drop_operand(in);
  // The code starts at offset 0 of the paragraph that holds the text. A text that does not
  // begin on a paragraph boundary would run from up to 15 bytes before it: it is refused.
  if (e.kind() != VAR_STRING || e.text() % 16 != 0) {
    report_error(in, Error::Variable);
    return;
  }
  const uint16_t segment = uint16_t(DATA_SEG + e.text() / 16);

  RunControl& run = in.run;
  uint64_t owed = 0;  // instructions not yet counted as a statement
  auto count = [&](uint64_t instructions) {
    if (run.stop_flag && *run.stop_flag) in.m.dos_exit();
    if (run.statement_budget == 0) return;
    owed += instructions;
    const uint64_t statements = owed / INSTRUCTIONS_PER_STATEMENT;
    owed %= INSTRUCTIONS_PER_STATEMENT;
    if (statements >= run.statement_budget) {
      run.statement_budget = 1;  // used up
      in.m.dos_exit();
    }
    run.statement_budget -= statements;
  };

  // What the routine writes into a program text or the LabelTable moves the memory's
  // watched version on: what was learned from them is read again afterwards.
  X86Cpu cpu(in.m);
  // A fault ends the routine as its return would: nothing is reported.
  cpu.call_far(segment, 0, count);
}

}  // namespace qz

// The assignments of a C: statement read once from their text and replayed as a list of
// steps. Each step is one thing the recursive descent does when it reads the text (a
// push of a variable, a literal or a number, an operator applied, a built-in function
// run), done by the evaluator's own code: so the operand records, the number temporaries,
// the StringPool, %len and the error flag come out byte for byte as the descent leaves them.
//
// The steps are only the effects; whether the text still reads so is for the caller to
// know (the line cache drops a line's compiled form when anything writes into the text).
// Before an assignment's first step, everything that could make one of its steps report an
// error is ruled out: each name stands for a variable, the operand stack, the temporaries
// and the StringPool have room for the largest value the steps can make from the
// variables as they are now. When one of these fails, the assignment and the rest of the
// statement run through the general path from the assignment's first character, with
// nothing done before: an error is then reported from the same line, cut at the same place.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "expr/builtins.h"
#include "runtime/decoded_forms.h"

namespace qz {

struct Interpreter;

struct ExpressionStep {
  enum Kind : uint8_t {
    Variable,  // push a variable named by names[index]
    Text,      // push a literal of the LineBuffer: `at`, `length`
    Number,    // push a number literal's value
    Infix,     // apply operator `op`
    Numeric,   // apply `op`, an operator of numbers alone (not a comparison, not "!!")
    Prefix,    // apply the prefix operator `code`
    Group,     // a parenthesised group closed: the cursor after it is `at`
    Builtin,   // run function `code` on `count` arguments
    // push a variable named by names[index] and run function `code` of one text on it:
    // `call` when the variable is a text, else as Builtin does
    VariableText,
  };
  Kind kind = Variable;
  Operator op = Operator::None;
  uint8_t code = 0;
  uint8_t count = 0;
  uint16_t index = 0;
  uint16_t at = 0;
  uint16_t length = 0;
  float value = 0;
  TextFunction call = nullptr;
};

// One assignment: target "=" value.
struct CompiledAssignment {
  uint16_t start = 0;  // the cursor at the assignment's first character
  uint16_t end = 0;    // the cursor after its value and the blanks after it
  // The names it reads, the target first; what they stood for at `names_version` (0: not
  // resolved yet) as VariableEntry offsets.
  std::vector<SimpleOperand> names;
  std::vector<uint16_t> vars;
  uint32_t names_version = 0;
  std::vector<ExpressionStep> steps;
  uint16_t temps = 0;  // at most this many number temporaries taken
  // The StringPool bytes the steps can take at most, and whether the target can be given
  // the value in place and no name's value lies in the LineBuffer, worked out while the
  // variables' entries held these kinds, storage and bounds (the entry's bytes from its
  // kind on for each name).
  std::vector<uint64_t> shapes;
  uint32_t pool = 0;
  bool target_ready = false;
};

// The assignments of a C: statement, from the cursor after "C:" and its blanks on.
struct CompiledCompute {
  std::vector<CompiledAssignment> assignments;
  // Where the text literals its steps push lie in the line (they read them in the
  // LineBuffer): from `literals_from` to `literals_to`, none when both are 0.
  uint16_t literals_from = 0, literals_to = 0;
};

// Reads the assignments of a C: statement from `line` at `at`; false when a part of them
// is not of the forms compiled (the general path then runs the statement).
bool compile_compute(const uint8_t* line, uint16_t at, CompiledCompute& c);

// Runs the statement as compute_statement runs it with the line cursor at its start (the
// statement line begun, the scratch state reset); the cursor is left where it leaves it.
// True when every assignment ran from its steps: then nothing was stored into the
// LineBuffer, the VariableTable or the LabelTable, no name was made and no kind changed.
// False when the general path ran the rest of the statement.
bool run_compiled_compute(Interpreter& in, CompiledCompute& c);

// The two halves of run_compiled_compute, for a caller that must write state of its own
// before the general path runs: the assignments run from their steps while each is ready
// (true when all ran, else the first that did not in `not_ready`), and the rest of the
// statement run by the general path from assignment k, nothing of which has been done. The
// LineBuffer must hold the line for the second, and its literals for the first.
bool run_ready_assignments(Interpreter& in, CompiledCompute& c, std::size_t& not_ready);
void compute_rest(Interpreter& in, const CompiledCompute& c, std::size_t k);

}  // namespace qz

// The variable store: the VariableTable, the NumberPool, the StringPool and the
// OperandStack in the data segment, and the operations statement handlers use to reach
// values.
#pragma once

#include <cstdint>

namespace qz {

struct Interpreter;

// A string operand: its bytes (anywhere in emulated memory) and its length.
struct StringRef {
  const uint8_t* text = nullptr;
  uint16_t length = 0;
};

// Allocates the fixed pools from the data-segment heap, in their fixed order.
void allocate_pools(Interpreter& in);
// Creates the reserved variables %b and %a and empties the rest of the store.
void init_variables(Interpreter& in);
// Empties the evaluator's temporaries before a statement.
void reset_scratch(Interpreter& in);
// Releases every user variable (L: with x).
void clear_variables(Interpreter& in);

// Reads a variable name, %a, %b or a VarToken at the line cursor and pushes a reference
// to it (creating the variable when new); with `subscripts`, applies an optional (i) or
// (i,n). False when no variable stands there or a fault was reported.
bool lookup_variable(Interpreter& in, bool subscripts);
void push_number(Interpreter& in, double value);
void push_string(Interpreter& in, StringRef s);
// Pops the top operand as a number (a string is converted) / as a string (a number is
// turned into text). The result must be used before the next push.
float pop_number(Interpreter& in);
StringRef pop_string(Interpreter& in);

}  // namespace qz

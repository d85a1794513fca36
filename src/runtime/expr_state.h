// The state of the variable store and the expression evaluator that lives outside the
// data segment: the pool cursors, the operand stack depth, the system values and the
// random seed. The pools themselves are bytes of the data segment.
#pragma once

#include <cstdint>

namespace qz {

struct ExprState {
  // VariableTable: the next free entry (0 is %b, 1 is %a).
  uint16_t next_entry = 2;
  // NumberPool: the next free value slot of a variable (slot 0 is %a) and the next number
  // temporary of the statement being run.
  uint16_t next_value = 1;
  uint16_t next_temp = 11;
  // StringPool: data-segment offsets of the next free byte and of the end (the 16 spare
  // bytes lie beyond the end).
  uint16_t string_next = 0;
  uint16_t string_end = 0;
  // The entries of the variables with one-letter names (0: none yet), so that these
  // names, which never become VarTokens, are found without a search.
  uint16_t one_letter[26] = {};
  // Moves on whenever a name comes to stand for another variable than before (a variable
  // made, the table emptied), so that what a name was found to be holds while it stays.
  uint32_t names_version = 1;
  // OperandStack records in use.
  uint16_t depth = 0;
  // Set by C: while it reads a target: a substring reaching past the text's end pads it.
  bool blank_extension = false;
  // Counts the errors this subsystem has reported, so that a statement can tell whether
  // its value was read without one.
  uint32_t reports = 0;

  // The cursor just after the last parenthesised group the evaluator closed: no blanks are
  // skipped after one, so a condition that ends with one is followed directly by its colon.
  uint16_t group_end = 0;

  // The random generator.
  uint32_t seed = 0;

  // %len: the length of the last answer (A: sets it) or the count of characters stored
  // by the last string assignment, whichever came last.
  int16_t text_length = 0;
};

}  // namespace qz

// The variable store: the VariableTable, the NumberPool, the StringPool and the
// OperandStack in the data segment, and the operations statement handlers use to reach
// values.
#pragma once

#include <cstdint>

#include "program/text_tokens.h"

namespace qz {

struct Interpreter;

// A string operand: its bytes (anywhere in emulated memory) and its length.
struct StringRef {
  const uint8_t* text = nullptr;
  uint16_t length = 0;
};

// Kinds of VariableEntry.
inline constexpr uint8_t VAR_NUMBER = 1;
inline constexpr uint8_t VAR_ARRAY = 2;
inline constexpr uint8_t VAR_STRING = 3;
inline constexpr uint8_t VAR_BLOCK = 4;
// Kinds of OperandEntry.
inline constexpr uint8_t OPERAND_VARIABLE = 0;
inline constexpr uint8_t OPERAND_NUMBER = 1;
inline constexpr uint8_t OPERAND_STRING = 3;

inline constexpr uint16_t VARIABLE_ENTRY_SIZE = 14;
inline constexpr uint16_t VARIABLE_SLOTS = 281;
// The bytes of the LabelTable.
inline constexpr uint16_t LABEL_TABLE_SIZE = 5010;
inline constexpr uint16_t MAX_VARIABLES = 279;
inline constexpr int MAX_NAME_LENGTH = 6;
inline constexpr uint16_t OPERAND_ENTRY_SIZE = 10;
inline constexpr uint16_t OPERAND_SLOTS = 21;
inline constexpr uint16_t NUMBER_SLOTS = 311;
inline constexpr uint16_t USABLE_NUMBER_END = 310;  // slots 0..309 are usable
inline constexpr uint16_t TEMP_GAP = 10;
inline constexpr uint16_t STRING_SPARE = 16;
inline constexpr int MAX_NUMBER_TEXT = 18;
inline constexpr uint16_t MAX_DIMENSION = 39200;

// A VariableEntry in the data segment: name (7 bytes), kind, data, text, bound.
class VariableEntry {
 public:
  explicit VariableEntry(uint8_t* bytes) : p_(bytes) {}
  const char* name() const { return reinterpret_cast<const char*>(p_); }
  uint8_t kind() const { return p_[7]; }
  uint16_t data() const { return word(8); }
  uint16_t text() const { return word(10); }
  // The greatest subscript or text length (0 to MAX_DIMENSION).
  uint16_t bound() const { return word(12); }
  void set_kind(uint8_t k) { p_[7] = k; }
  void set_data(uint16_t v) { set_word(8, v); }
  void set_text(uint16_t v) { set_word(10, v); }
  void set_bound(uint16_t v) { set_word(12, v); }
  uint8_t* bytes() const { return p_; }

 private:
  uint16_t word(int at) const { return uint16_t(p_[at] | (p_[at + 1] << 8)); }
  void set_word(int at, uint16_t v) {
    p_[at] = uint8_t(v);
    p_[at + 1] = uint8_t(v >> 8);
  }
  uint8_t* p_;
};

// Allocates the fixed pools from the data-segment heap, in their fixed order.
void allocate_pools(Interpreter& in);
// Creates the reserved variables %b and %a, empties the rest of the store and seeds the
// random generator.
void init_variables(Interpreter& in);
// Empties the evaluator's temporaries before a statement.
void reset_scratch(Interpreter& in);
// Releases every user variable (L: with x).
void clear_variables(Interpreter& in);

// Reads a variable name, %a, %b or a VarToken at the line cursor and pushes a reference
// to it (creating the variable when new); with `subscripts`, applies an optional (i) or
// (i,n). False when no variable stands there or a fault was reported.
bool lookup_variable(Interpreter& in, bool subscripts);
// With a variable reference on top: reads an optional (i) or (i,n) and replaces the
// reference by an element or a substring. False when a subscript error left nothing on
// the stack.
bool apply_subscript(Interpreter& in);
void push_number(Interpreter& in, double value);
void push_string(Interpreter& in, StringRef s);
// Pops the top operand as a number (a string is converted) / as a string (a number is
// turned into text). The result must be used before the next push.
float pop_number(Interpreter& in);
StringRef pop_string(Interpreter& in);
// Stores the value on top of the OperandStack into the target at its bottom (C:, A:).
void assign_value(Interpreter& in);

// --- for statements that work on variables themselves --------------------------------
// Records on the OperandStack.
uint16_t operand_depth(const Interpreter& in);
// The VariableEntry that the top operand refers to when it is a whole variable; nothing
// is popped.
bool top_is_variable(Interpreter& in);
VariableEntry top_variable(Interpreter& in);
// Removes the top operand without reading it.
void drop_operand(Interpreter& in);
VariableEntry variable_entry(Interpreter& in, uint16_t index);
// Releases what a variable's kind owns (heap block or DOS block); it becomes a number
// without storage of its own until it gets new storage.
void release_variable_storage(Interpreter& in, VariableEntry e);
// A variable that lost its storage (to a failed D: or F:) becomes a number again, 0, with
// a value slot of its own.
void restore_scalar(Interpreter& in, VariableEntry e);
// The current length of a string variable's text (bounded by its `bound`).
uint16_t string_variable_length(Interpreter& in, VariableEntry e);
// The free part of the StringPool: data-segment offsets of its first byte and of the
// pool's end; `take_string_space` moves the start on.
uint16_t string_space_next(const Interpreter& in);
uint16_t string_space_end(const Interpreter& in);
void take_string_space(Interpreter& in, uint16_t count);

// Truncation of a language number: toward zero, the low 16 bits as signed.
int16_t trunc16(double value);

}  // namespace qz

// Run-time error messages, their report with the failing line, and the stop prompt.
#pragma once

#include <cstdint>
#include <string_view>

namespace qz {

struct Interpreter;

enum class Error : uint8_t {
  VSpace,
  RSpace,
  Expression,
  Parenthesis,
  Subscript,
  Quote,
  SSpace,
  Syntax,
  Label,
  USpace,
  MSpace,
  File,
  Variable,
  XSpace,
  OpCode,
  LSpace,
  Link,
  ProgramTooLong,
  Font,
  Open,
  Mode,
  Sprite,
  Conflict,  // the last one: ERROR_COUNT and the messages follow it
};

// The number of errors, checked against the enum here and against the messages where they
// are kept.
inline constexpr int ERROR_COUNT = 23;
static_assert(ERROR_COUNT == int(Error::Conflict) + 1, "ERROR_COUNT must follow the enum");

// The message text of an error, without padding.
std::string_view error_message(Error e);

// Shows the message and the failing line once per line, asks whether to stop (Ctrl-C ends
// the run) and cuts the rest of the line. Silent under the silent-errors option, but the
// error flag is always set.
void report_error(Interpreter& in, Error e);
// Shows that a label searched for does not exist and resumes after the searching line.
void report_label_not_found(Interpreter& in);
// Sends each character of a text through the character output.
void put_text(Interpreter& in, std::string_view text);
// Ends the run; returns to the run loop by unwinding.
[[noreturn]] void exit_program(Interpreter& in);

}  // namespace qz

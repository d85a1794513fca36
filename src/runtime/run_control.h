// What the starter of a run gives it: how long it may take, how to stop it from outside and
// where its transcript goes.
#pragma once

#include <csignal>
#include <cstdint>
#include <string_view>

namespace qz {

class Machine;
struct Interpreter;

// Where every character that reaches the screen through the character output is also sent
// (the transcript of a run).
class ScreenCharSink {
 public:
  virtual ~ScreenCharSink() = default;
  virtual void screen_char(uint8_t c) = 0;
};

// Follows the statements a run carries out (--trace).
class StatementTrace {
 public:
  virtual ~StatementTrace() = default;
  // A program file has just become the current program text (the main program, a module,
  // a link), under the name it was loaded by; its text is still as the file holds it.
  virtual void program_loaded(const Interpreter& in, std::string_view name) = 0;
  // The statement of the line in the LineBuffer runs now: its letter (lower case, "t" for
  // a continuation line), modifiers, condition and colon have been read.
  virtual void statement(const Interpreter& in, uint8_t letter) = 0;
};

// What the run is allowed, set by whoever starts it.
struct RunControl {
  // Statements the run may take before it ends (0: no limit): fuzzing and automated checks.
  uint64_t statement_budget = 0;
  // Raised from outside (a signal) to end the run at its next statement.
  const volatile std::sig_atomic_t* stop_flag = nullptr;
  ScreenCharSink* screen_chars = nullptr;
  // Called before every statement with `statement_hook_context` (the fuzzer uses it to
  // write into emulated memory between statements, as a program's pokes would). It returns
  // true when the run is to end at this statement (a stop its poll found); it throws
  // nothing, so the chain of decoded lines can leave its state right before ending the run.
  bool (*statement_hook)(void* context, Machine& m) = nullptr;
  void* statement_hook_context = nullptr;
  // The hook is called at every `statement_hook_every`th statement (a front end's poll
  // need not cost a call per statement); `statements_since_hook` counts towards it.
  uint32_t statement_hook_every = 1;
  uint32_t statements_since_hook = 0;
  // Asked after every call of the hook (when set): the statements until its next call, so
  // that a front end can look as often as the time its statements take calls for.
  uint32_t (*statement_hook_next)(void* context) = nullptr;
  // The front end's poll may wait (the page's gives the browser its turn by unwinding the
  // run's stack): a chain of decoded lines leaves a poll to the general path.
  bool poll_may_wait = false;
  // The hook only polls a front end (it neither writes the program's memory nor reads the
  // LineBuffer), so decoded lines may still run back to back, calling it line by line.
  bool statement_hook_only_polls = false;
  // Told of every statement run and every program file loaded; nullptr (the usual case)
  // costs one test per statement.
  StatementTrace* trace = nullptr;
};

}  // namespace qz

// Start-up: the DOS command line becomes a running program.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/run_control.h"

namespace qz {
class Machine;
struct Interpreter;
}  // namespace qz

namespace qz {

struct StartOptions {
  // The program file is named exactly and is plain text (LF-only line ends read as CR LF).
  bool plain = false;
  // Off: every line runs through the general path, never from its decoded form (tests and
  // the fuzzer compare the two).
  bool decoded_lines = true;
  // The statement budget, the stop flag and the transcript of the run.
  RunControl run;
};

// How a start-up went. A program that could not start has shown its message on DOS standard
// output ("Missing name", "Not found", "RAM too small", "Prog too long"); `why` says to the
// user, in one line, what was tried and why it failed.
struct StartResult {
  enum Kind { Ran, MissingName, NotFound, RamTooSmall, ProgTooLong } kind = Ran;
  std::string why;
  bool started() const { return kind == Ran; }
};

// Runs the interpreter with `args`, the DOS command line after the interpreter's name, to
// the end of the run. A NAME (the first argument, file form) that names an existing file
// ending in ".QZX" is that program file; one ending in ".txt" or ".qzl" is read as plain
// text; any other NAME loads NAME.QZX. Either way the command line the program sees is
// `args` as given.
StartResult run_interpreter(Machine& m, const std::vector<std::string>& args,
                            const StartOptions& options = {});

// The value of the leading decimal digits, accumulated in 16 bits (wrapping).
uint16_t parse_decimal(std::string_view text);
// Bytes before the first zero byte at the start of a block (bounded by `limit`).
uint32_t block_text_length(Machine& m, uint16_t segment, uint32_t limit);
// Defaults of every piece of interpreter state, pools, screen and video mode 0.
void init_interpreter(Interpreter& in);

}  // namespace qz

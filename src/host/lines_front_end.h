// The line front end (--lines), for pipes, screen readers and editors' shell buffers.
// Nothing is drawn and nothing sounds: every character shown reaches standard output through
// the run's transcript (the app sends it there), and this front end flushes standard output
// whenever the program waits, so that whoever reads it sees a prompt before answering it.
// Keys come from standard input, one at a time when the program asks for a key, as a key
// script's untimed keys do (after the key script, when there is one); at the end of input
// the run ends as it ends when a key script is used up. On a terminal, input is read a
// character at a time without the terminal's echo (the program's own echo shows what is
// typed), Ctrl-C still stops the run, and the terminal is always given back as it was.
#pragma once

#include <csignal>
#include <memory>
#include <vector>

#include "host/key_script.h"
#include "machine/front_end.h"

namespace qz {

class Machine;

struct LinesOptions {
  std::vector<ScriptKey> keys;  // typed first, as in a headless run
  // Raised from outside (a signal) to end the run at its next wait.
  const volatile std::sig_atomic_t* stop_flag = nullptr;
};

std::unique_ptr<FrontEnd> make_lines_front_end(Machine& m, LinesOptions options);

// Whether the line front end reads a person at a terminal (standard input is one), rather
// than a pipe or a file.
bool lines_input_is_terminal();

}  // namespace qz

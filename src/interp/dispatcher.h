// The main loop: fetch a line, register its label, honour the skip states, decode the
// instruction letter, modifiers, condition and colon, and run the statement's handler.
#pragma once

#include <cstdint>

namespace qz {

struct Interpreter;

using Handler = void (*)(Interpreter&);

// The handler of an instruction letter (lower case), or nullptr for a letter that is no
// instruction ("op code error").
Handler handler_for(uint8_t letter);
// Whether a character after the instruction letter is a modifier (a letter of the
// modifier table in either case, or a digit).
bool is_modifier(uint8_t c);

// Runs lines until the run ends (the end of a run unwinds out of it).
void dispatch_loop(Interpreter& in);

// Runs the line now in the LineBuffer from the label check on (used again for the text
// that X: builds).
void run_line(Interpreter& in);

}  // namespace qz

// V: with x: a command line run through the emulated DOS's command interpreter.
#pragma once

namespace qz {

struct Interpreter;

// Evaluates the command text at the line cursor and runs it; its output appears at the
// cursor, and the cursor is where the output left it afterwards.
void run_system_command(Interpreter& in);

}  // namespace qz

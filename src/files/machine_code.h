// V: without x: the machine code held in a string variable, run in the emulated x86.
#pragma once

namespace qz {

struct Interpreter;

// Reads the string variable at the line cursor and calls the code at offset 0 of the
// paragraph that holds its text.
void call_machine_code(Interpreter& in);

}  // namespace qz

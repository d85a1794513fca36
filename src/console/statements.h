// The statement handlers of this folder, one per instruction letter; the dispatcher's table
// (interp/handlers.h) takes them from here. Each reads the rest of its line through the line
// cursor and reports its own errors. A: and P: leave what is the work of U:, J: and the
// LabelTable to the dispatcher, in in.request: A: U:sysx on Escape, a function key or an
// "@" answer and J: on a "goto" answer, as the answer options say; P: (option w) the
// current file's labels forgotten.
#pragma once

namespace qz {

struct Interpreter;

void accept_answer(Interpreter& in);     // A:
void record_statement(Interpreter& in);  // K:
void match_answer(Interpreter& in);      // M:
void set_options(Interpreter& in);       // P:
void sound_statement(Interpreter& in);   // S:
void type_text(Interpreter& in);         // T:
void wait_statement(Interpreter& in);    // W:

}  // namespace qz

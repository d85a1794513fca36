// The statement handlers of this folder; the dispatcher's table (interp/handlers.h) takes
// them from here. Each reads the rest of its line through the line cursor and reports its
// own errors.
#pragma once

namespace qz {

struct Interpreter;

void compute_statement(Interpreter& in);    // C:
void dimension_statement(Interpreter& in);  // D:
// Puts the text it builds into the LineBuffer, where the dispatcher runs it as this line.
void execute_statement(Interpreter& in);  // X:

}  // namespace qz

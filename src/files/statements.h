// The statement handlers of this folder; the dispatcher's table (interp/handlers.h) takes
// them from here. Each reads the rest of its line through the line cursor and reports its
// own errors.
#pragma once

namespace qz {

struct Interpreter;

void file_statement(Interpreter& in);    // F:
void system_statement(Interpreter& in);  // V:

}  // namespace qz

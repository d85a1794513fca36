// The statement handlers of this folder; the dispatcher's table (interp/handlers.h) takes
// them from here. Each reads the rest of its line through the line cursor and reports its
// own errors.
#pragma once

namespace qz {

struct Interpreter;

void graphics_statement(Interpreter& in);  // G:
void charset_statement(Interpreter& in);   // N:

}  // namespace qz

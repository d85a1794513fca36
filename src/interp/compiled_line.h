// Lines that run through the general path the first time and from their compiled
// statement after that: a C: statement without label, modifiers or condition whose
// assignments are of the forms expr/compiled_expression.h compiles. The compiled form is
// kept in the line's decoded form (interp/decoded_line.h), so it holds exactly as long as
// nothing has written into the program text since the line was read; the line's first
// run writes its names' tokens into the text, so the form is made from the text as the
// line then stays.
#pragma once

#include "runtime/decoded_forms.h"

namespace qz {

struct Interpreter;

// Runs the line just fetched (it is in the LineBuffer, the cursor at its start) from its
// compiled statement, compiling it first when the general path has run it once; false,
// with nothing done, when the general path must run it.
bool run_compiled_line(Interpreter& in, DecodedLine& d);

// The line steps the dispatcher takes before a compiled line's statement (the line compiled,
// no search, wait or trace under way), but for the high-water mark, which the caller keeps.
void begin_compiled_statement(Interpreter& in, const DecodedLine& d);

}  // namespace qz

// The statement handlers the dispatcher's table holds, one per instruction letter: those of
// this folder, and through the statement folders' own headers all the others. Each reads the
// rest of its line through the line cursor and reports its own errors; what a handler asks
// of the dispatcher in in.request is done by carry_out_request right after it returns.
#pragma once

#include "console/statements.h"
#include "expr/statements.h"
#include "files/statements.h"
#include "graphics/statements.h"

namespace qz {

struct Interpreter;

void end_statement(Interpreter& in);     // E:
void jump_statement(Interpreter& in);    // J:
void link_statement(Interpreter& in);    // L:
void remark_statement(Interpreter& in);  // R:
void use_statement(Interpreter& in);     // U:

// Does what the handler that just returned asked for in in.request (nothing when it asked
// for nothing), and clears the request.
void carry_out_request(Interpreter& in);

}  // namespace qz

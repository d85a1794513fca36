// Statements whose handlers are not built yet: they do nothing, so that programs using
// them still run. Each moves to its own file when it is built.
#include "interp/handlers.h"

namespace qz {

void accept_answer(Interpreter&) {}
void compute_statement(Interpreter&) {}
void dimension_statement(Interpreter&) {}
void file_statement(Interpreter&) {}
void graphics_statement(Interpreter&) {}
void jump_statement(Interpreter&) {}
void record_statement(Interpreter&) {}
void link_statement(Interpreter&) {}
void match_answer(Interpreter&) {}
void charset_statement(Interpreter&) {}
void set_options(Interpreter&) {}
void sound_statement(Interpreter&) {}
void use_statement(Interpreter&) {}
void system_statement(Interpreter&) {}
void wait_statement(Interpreter&) {}
void execute_statement(Interpreter&) {}

}  // namespace qz

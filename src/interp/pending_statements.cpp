// Statements whose handlers are not built yet: they do nothing, so that programs using
// them still run. Each moves to its own file when it is built.
#include "runtime/handlers.h"

namespace qz {

void file_statement(Interpreter&) {}
void charset_statement(Interpreter&) {}

}  // namespace qz

#include "files/machine_code.h"

#include "runtime/interpreter.h"

namespace qz {

// Not built yet: the statement does nothing.
void call_machine_code(Interpreter&) {}

}  // namespace qz

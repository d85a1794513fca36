// V: reaches outside the interpreter: with x it runs a command through the DOS command
// interpreter, without x it calls machine code held in a string variable.
#include "files/machine_code.h"
#include "runtime/handlers.h"
#include "runtime/interpreter.h"

namespace qz {

void system_statement(Interpreter& in) {
  if (in.mods.x) return;  // the command interpreter is not built yet
  call_machine_code(in);
}

}  // namespace qz

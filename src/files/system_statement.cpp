// V: reaches outside the interpreter: with x it runs a command through the DOS command
// interpreter, without x it calls machine code held in a string variable.
#include "files/machine_code.h"
#include "files/statements.h"
#include "files/system_command.h"
#include "runtime/interpreter.h"

namespace qz {

void system_statement(Interpreter& in) {
  if (in.mods.x) {
    run_system_command(in);
  } else {
    call_machine_code(in);
  }
}

}  // namespace qz

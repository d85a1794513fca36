// Host commands where there are no processes to run them in (the browser build): a command
// that is not the built-in interpreter's answers as DOS does for an unknown command.
#ifdef __EMSCRIPTEN__

#include "machine/dos_commands.h"
#include "machine/dos_command_interpreter.h"
#include "machine/machine.h"

namespace qz {

void DosCommandInterpreter::run_host_shell(std::string_view /*command*/) {
  CommandOutput(m_, -1).line(BAD_COMMAND);
}

}  // namespace qz

#endif  // __EMSCRIPTEN__

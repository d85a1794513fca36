// The command interpreter of the emulated DOS (4Bh of COMMAND /C): it runs one command line
// at a time, by one of its own commands (machine/dos_commands.h), which work on the drives,
// or, with the host shell allowed (qz --shell), any other command through /bin/sh.
#pragma once

#include <string_view>

namespace qz {

class Machine;

class DosCommandInterpreter {
 public:
  // `m` is the machine whose DOS the commands use.
  explicit DosCommandInterpreter(Machine& m) : m_(m) {}
  DosCommandInterpreter(const DosCommandInterpreter&) = delete;
  DosCommandInterpreter& operator=(const DosCommandInterpreter&) = delete;

  // Runs one command line.
  void run(std::string_view command);
  void set_host_shell(bool allowed) { host_shell_ = allowed; }
  // Runs a command through /bin/sh -c, its output typed onto the screen as it comes, and
  // waits for it (Ctrl-C typed meanwhile ends the command; a stop asked for ends the
  // command and then the run).
  void run_host_shell(std::string_view command);

 private:
  Machine& m_;
  bool host_shell_ = false;
};

}  // namespace qz

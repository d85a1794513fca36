// The commands that work on directories and drives: MD (MKDIR), RD (RMDIR), CD (CHDIR) and
// a drive letter alone. Each drive keeps its current directory, always inside the drive.
#include <cctype>

#include "machine/dos_commands.h"
#include "machine/dos_directories.h"
#include "machine/machine.h"

namespace qz {
namespace {

using namespace dos_command;

// The one parameter a directory command takes; false (after the message) when it is
// missing and required, or when there are more.
bool one_parameter(const DosCommand& c, CommandOutput& out, std::string& name, bool required) {
  const auto names = parameters(c);
  if (names.size() > 1) {
    out.line("Too many parameters - " + upper(names[1]));
    return false;
  }
  if (names.empty()) {
    if (required) out.line(PARAMETER_MISSING);
    return !required;
  }
  name = names[0];
  return true;
}

}  // namespace

void make_directory_command(Machine& m, const DosCommand& c, CommandOutput& out) {
  std::string name;
  if (!one_parameter(c, out, name, true)) return;
  if (m.dos_directories().make_directory(name) != DosError::None)
    out.line("Unable to create directory");
}

void remove_directory_command(Machine& m, const DosCommand& c, CommandOutput& out) {
  std::string name;
  if (!one_parameter(c, out, name, true)) return;
  switch (m.dos_directories().remove_directory(name)) {
    case DosError::None:
      return;
    case DosError::CurrentDirectory:
      out.line("Attempt to remove current directory - " + upper(name));
      return;
    default:
      out.line("Invalid path, not directory,\nor directory not empty");
      return;
  }
}

void change_directory_command(Machine& m, const DosCommand& c, CommandOutput& out) {
  std::string name;
  if (!one_parameter(c, out, name, false)) return;
  // Alone, or with a drive alone, CD shows the current directory.
  if (name.empty() || (name.size() == 2 && name[1] == ':')) {
    const char drive = name.empty() ? m.names().current_drive() : name[0];
    out.line(DosNames::dos_form(m.names().current_directory(drive)));
    return;
  }
  if (m.dos_directories().change_directory(name) != DosError::None) out.line(INVALID_DIRECTORY);
}

void change_drive_command(Machine& m, const DosCommand& c, CommandOutput& out) {
  if (!m.names().set_current_drive(c.name[0])) out.line("Invalid drive specification");
}

}  // namespace qz

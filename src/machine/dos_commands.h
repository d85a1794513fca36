// The emulated DOS's own commands (DIR, TYPE, COPY, DEL, REN, MD, RD, CD, CLS, ECHO, VER,
// VOL, DATE, TIME, REM and the change of drive). They work on the drives through the DOS
// services of the machine, so every name they are given stays inside the drives, and they
// answer with DOS's own messages.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "machine/dos_command_line.h"
#include "machine/dos_names.h"

namespace qz {

class Machine;

// Where a command's output goes: the screen at the cursor (through DOS's console output),
// or the file or device its output was redirected to.
class CommandOutput {
 public:
  // handle < 0: the screen.
  CommandOutput(Machine& m, int handle) : m_(m), handle_(handle) {}
  // Bytes as they are.
  void bytes(std::span<const uint8_t> data);
  // Text in which "\n" ends a line (written as CR LF).
  void text(std::string_view s);
  void line(std::string_view s = {}) {
    text(s);
    text("\n");
  }
  // A write to the redirected file failed (a full disk).
  bool failed() const { return failed_; }

 private:
  Machine& m_;
  int handle_;
  bool failed_ = false;
};

using CommandHandler = void (*)(Machine& m, const DosCommand& c, CommandOutput& out);

// The handler of a built-in command word, or nullptr.
CommandHandler find_builtin_command(std::string_view name);

// DOS's messages.
inline constexpr std::string_view BAD_COMMAND = "Bad command or file name";
inline constexpr std::string_view FILE_NOT_FOUND = "File not found";
inline constexpr std::string_view PARAMETER_MISSING = "Required parameter missing";
inline constexpr std::string_view INVALID_DIRECTORY = "Invalid directory";
inline constexpr std::string_view ACCESS_DENIED = "Access denied";

// Helpers shared by the commands.
namespace dos_command {

// Upper case, as DOS shows names.
std::string upper(std::string_view s);
// A directory name and a name inside it: "SUB" and "X" give "SUB\X".
std::string inside(std::string_view directory, std::string_view name);
// The name stands for an existing directory (or a drive: "D:", "\").
bool names_directory(Machine& m, std::string_view name);
// The parameters of a command, without its switches.
std::vector<std::string> parameters(const DosCommand& c);
// "%9u file(s)"-style counts.
std::string right_aligned(uint64_t value, int width);

}  // namespace dos_command

// The commands, by concern.
void dir_command(Machine& m, const DosCommand& c, CommandOutput& out);
void type_command(Machine& m, const DosCommand& c, CommandOutput& out);
void copy_command(Machine& m, const DosCommand& c, CommandOutput& out);
void delete_command(Machine& m, const DosCommand& c, CommandOutput& out);
void rename_command(Machine& m, const DosCommand& c, CommandOutput& out);
void make_directory_command(Machine& m, const DosCommand& c, CommandOutput& out);
void remove_directory_command(Machine& m, const DosCommand& c, CommandOutput& out);
void change_directory_command(Machine& m, const DosCommand& c, CommandOutput& out);
void change_drive_command(Machine& m, const DosCommand& c, CommandOutput& out);
void clear_screen_command(Machine& m, const DosCommand& c, CommandOutput& out);
void echo_command(Machine& m, const DosCommand& c, CommandOutput& out);
void version_command(Machine& m, const DosCommand& c, CommandOutput& out);
void volume_command(Machine& m, const DosCommand& c, CommandOutput& out);
void date_command(Machine& m, const DosCommand& c, CommandOutput& out);
void time_command(Machine& m, const DosCommand& c, CommandOutput& out);

}  // namespace qz

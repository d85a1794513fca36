// The command interpreter of the emulated DOS: a command line is read, redirected and run
// by one of the built-in commands; any other command goes to the host's shell when the
// user allowed that, or is answered as DOS answers a program it cannot find.
#include "machine/dos_command_interpreter.h"

#include <cctype>
#include <cstdio>

#include "machine/dos_commands.h"
#include "machine/dos_directories.h"
#include "machine/dos_files.h"
#include "machine/machine.h"

namespace qz {

void CommandOutput::bytes(std::span<const uint8_t> data) {
  // A command's output is as long as its files and listings: a stop ends it here.
  m_.stop_point();
  // A negative handle means the screen: each byte goes through the DOS display output. Otherwise
  // the bytes go to the redirection file. A short write there is only recorded here, and run
  // reports it once the command has finished.
  if (handle_ < 0) {
    for (uint8_t c : data) m_.dos_files().display_out(c);
    return;
  }
  if (m_.dos_files().write(handle_, data.data(), data.size()) != long(data.size())) failed_ = true;
}

// Splits `s` at each '\n', writing each piece followed by CR LF. Text after the last '\n' gets no
// line end. For example, "A\nB" is written as "A", CR LF, "B", which lets DEL leave its question
// open on the same line.
void CommandOutput::text(std::string_view s) {
  static constexpr uint8_t LINE_END[2] = {13, 10};
  std::size_t start = 0;
  for (std::size_t i = 0; i <= s.size(); ++i) {
    if (i < s.size() && s[i] != '\n') continue;
    bytes({reinterpret_cast<const uint8_t*>(s.data()) + start, i - start});
    if (i < s.size()) bytes(LINE_END);
    start = i + 1;
  }
}

namespace dos_command {

std::string upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = char(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

std::string inside(std::string_view directory, std::string_view name) {
  std::string out(directory);
  // A separator is added only when `directory` is non-empty and does not already end in one. "SUB"
  // with "*.*" gives "SUB\*.*", "C:" with "X" gives "C:X", and "" gives the name alone.
  if (!out.empty() && out.back() != '\\' && out.back() != '/' && out.back() != ':') out += '\\';
  out.append(name);
  return out;
}

bool names_directory(Machine& m, std::string_view name) {
  // Empty, a trailing separator or colon, "." or ".." are taken as directories without looking at
  // the drive. Only any other name is looked up, and a name that is not found is not a directory.
  if (name.empty()) return true;
  const char last = name.back();
  if (last == '\\' || last == '/' || last == ':') return true;
  if (dos_last_component(name) == "." || dos_last_component(name) == "..") return true;
  auto info = m.dos_directories().file_info(name);
  return info && info->directory;
}

std::vector<std::string> parameters(const DosCommand& c) {
  std::vector<std::string> out;
  for (const auto& w : c.words) {
    if (w[0] != '/') out.push_back(w);
  }
  return out;
}

std::string right_aligned(uint64_t value, int width) {
  char text[32];
  // The value is padded on the left to `width`; a longer value is printed in full, not cut.
  std::snprintf(text, sizeof text, "%*llu", width, static_cast<unsigned long long>(value));
  return text;
}

}  // namespace dos_command

namespace {

void rem_command(Machine&, const DosCommand&, CommandOutput&) {}

}  // namespace

CommandHandler find_builtin_command(std::string_view name) {
  struct Entry {
    std::string_view name;
    CommandHandler handler;
  };
  static constexpr Entry COMMANDS[] = {
      {"dir", dir_command},
      {"type", type_command},
      {"copy", copy_command},
      {"del", delete_command},
      {"erase", delete_command},
      {"ren", rename_command},
      {"rename", rename_command},
      {"md", make_directory_command},
      {"mkdir", make_directory_command},
      {"rd", remove_directory_command},
      {"rmdir", remove_directory_command},
      {"cd", change_directory_command},
      {"chdir", change_directory_command},
      {"cls", clear_screen_command},
      {"echo", echo_command},
      {"ver", version_command},
      {"vol", volume_command},
      {"date", date_command},
      {"time", time_command},
      {"rem", rem_command},
  };
  // The drive form is checked before the table. Table names are lower case, matching the
  // lower-cased name the parser produces.
  if (name.size() == 2 && name[1] == ':') return change_drive_command;
  for (const Entry& e : COMMANDS) {
    if (e.name == name) return e.handler;
  }
  return nullptr;
}

void DosCommandInterpreter::run(std::string_view line) {
  const DosCommand c = parse_dos_command(line);
  const CommandHandler handler = find_builtin_command(c.name);
  // A piped line never runs a built-in command, because the built-in commands have no pipe; it
  // goes to the host shell or is refused. An empty name without a pipe is a blank line.
  if (handler == nullptr || c.piped) {
    if (c.name.empty() && !c.piped) return;  // a blank line
    if (host_shell_) {
      run_host_shell(line);
    } else {
      CommandOutput(m_, -1).line(BAD_COMMAND);
    }
    return;
  }
  DosFiles& files = m_.dos_files();
  int handle = -1;
  if (!c.output.empty()) {
    // ">>" appends only to a file that exists. Otherwise the file is created, as with ">". If the
    // target cannot be opened, the command is not run at all.
    if (c.append && files.exists(c.output)) {
      handle = files.open(c.output, 1);
      if (handle >= 0) files.seek(handle, 0, 2);
    } else {
      handle = files.create(c.output);
    }
    if (handle < 0) {
      CommandOutput(m_, -1).line("File creation error");
      return;
    }
  }
  CommandOutput out(m_, handle);
  handler(m_, c, out);
  if (handle >= 0) files.close(handle);
  // The disk-space message goes to the screen after the redirection file is closed, so it never
  // lands in that file.
  if (out.failed()) CommandOutput(m_, -1).line("Insufficient disk space");
}

}  // namespace qz

// The qz command line: options first (all beginning with "--"), then NAME and the DOS
// command line of the lesson. Parsing is a pure function of the arguments.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "machine/clock.h"

namespace qz {

enum class FrontEndChoice { Auto, Headless, Tty, Window, Lines };

struct Options {
  FrontEndChoice front_end = FrontEndChoice::Auto;
  std::optional<ClockMode> clock;
  std::optional<std::string> keys_text, keys_file;
  std::string screen_dump, png, transcript, wav;
  std::optional<std::string> printer;
  std::vector<std::pair<char, std::string>> drives;
  bool plain = false;
  bool shell = false;
  std::optional<std::string> record_keys;  // where the keys typed are written as a key script
  std::optional<std::string> trace;        // where every statement line run is written
  bool check = false;                      // args are program files to check, not a run
  std::vector<std::string> args;  // NAME and the DOS command line after it (--check: the files)
};

// What the command line asks for.
struct ParsedCommand {
  enum Kind { Run, Help, Version, Error } kind = Run;
  Options options;    // Run
  std::string error;  // Error: the one-line message
};

ParsedCommand parse_command_line(const std::vector<std::string>& args);

// The usage text (--help, and after an option error).
extern const char* const USAGE;

}  // namespace qz

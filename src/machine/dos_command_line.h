// A command line as the emulated DOS's command interpreter reads it: the command word, its
// parameters and switches, and the redirection of its output.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qz {

struct DosCommand {
  // The command word in lower case ("" for a blank line; "d:" for a change of drive).
  std::string name;
  // The text after the command word, redirections taken out.
  std::string tail;
  // The tail split at DOS's delimiters (blanks, tabs, ",", ";", "="). A word that begins
  // with "/" is a switch and splits at every further "/" ("/w/p" gives "/w" and "/p"); a "/"
  // inside a word separates directories.
  std::vector<std::string> words;
  // The file named after ">" or ">>" (the last one counts); empty for the screen.
  std::string output;
  bool append = false;
  // The line holds a "|": it pipes into other programs.
  bool piped = false;
};

DosCommand parse_dos_command(std::string_view line);

}  // namespace qz

// How the emulated DOS's command interpreter reads a command line: the command word, its
// parameters and switches, redirection and pipes.
#include "machine/dos_command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "machine/dos_commands.h"

namespace qz {
namespace {

// One expected parse of a line. The name is folded to lower case. The words follow it. The output
// redirection target is given, and append is true for ">>". piped records a "|". The defaults mean
// no redirection and no pipe.
struct Case {
  const char* line;
  const char* name;
  std::vector<std::string> words;
  const char* output = "";
  bool append = false;
  bool piped = false;
};

TEST(DosCommandLine, ReadsWordsSwitchesAndRedirections) {
  // Words are split at blanks, ",", ";" and "=", and at each "/" that starts a switch. A leading
  // "@" is dropped. Input redirection leaves output empty. After a pipe, "|" and the rest stay as
  // words. A drive letter keeps its colon in the name only when nothing follows it, so "c:\bin"
  // splits at the colon.
  const Case cases[] = {
      {"dir", "dir", {}},
      {"DIR/W", "dir", {"/W"}},
      {"dir /w/p  *.txt", "dir", {"/w", "/p", "*.txt"}},
      {"dir sub/x", "dir", {"sub/x"}},  // "/" inside a word separates directories
      {"cd..", "cd", {".."}},
      {"cd\\", "cd", {"\\"}},
      {"echo.", "echo", {"."}},
      {"  @Copy a.txt,b.txt;c=d", "copy", {"a.txt", "b.txt", "c", "d"}},
      {"echo hi > out.txt", "echo", {"hi"}, "out.txt"},
      {"echo hi>>log.txt", "echo", {"hi"}, "log.txt", true},
      {"type a.txt<in.txt", "type", {"a.txt"}},
      {"dir>one>two", "dir", {}, "two"},  // the last redirection counts
      {"d:", "d:", {}},
      {"D:  ", "d:", {}},
      {"dir | sort", "dir", {"|", "sort"}, "", false, true},
      {"c:\\bin\\tool.exe /x", "c", {":\\bin\\tool.exe", "/x"}},
      {"", "", {}},
  };
  for (const Case& c : cases) {
    const DosCommand d = parse_dos_command(c.line);
    EXPECT_EQ(d.name, c.name) << c.line;
    EXPECT_EQ(d.words, c.words) << c.line;
    EXPECT_EQ(d.output, c.output) << c.line;
    EXPECT_EQ(d.append, c.append) << c.line;
    EXPECT_EQ(d.piped, c.piped) << c.line;
  }
}

// tail is the raw text after the command word with the redirection taken out. Its blanks stay,
// including the blank before ">".
TEST(DosCommandLine, TheTailKeepsItsBlanksForEcho) {
  EXPECT_EQ(parse_dos_command("echo  two  blanks > f").tail, "  two  blanks ");
  EXPECT_EQ(parse_dos_command("echo.text").tail, ".text");
}

// Each alias must map to the same handler as its main name. "c", "", "dirx" and commands not built
// in map to none.
TEST(DosCommandLine, BuiltInCommandsAndTheirOtherNames) {
  for (const char* name :
       {"dir", "type",  "copy", "del",  "erase", "ren", "rename", "md",   "mkdir", "rd", "rmdir",
        "cd",  "chdir", "cls",  "echo", "ver",   "vol", "date",   "time", "rem",   "a:", "z:"}) {
    EXPECT_NE(find_builtin_command(name), nullptr) << name;
  }
  EXPECT_EQ(find_builtin_command("erase"), find_builtin_command("del"));
  EXPECT_EQ(find_builtin_command("chdir"), find_builtin_command("cd"));
  for (const char* name : {"format", "more", "dirx", "", "c"}) {
    EXPECT_EQ(find_builtin_command(name), nullptr) << name;
  }
}

}  // namespace
}  // namespace qz

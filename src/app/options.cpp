/*
 * Turns the qz command's arguments into a ParsedCommand: help, version, an error with its message,
 * or a run with its Options. Options come first, each beginning with "--", and a value is taken
 * either after '=' in the same argument or from the next one. The first argument that does not
 * begin with "--", or whatever follows a bare "--", ends the options, and it and everything after
 * it become the lesson's arguments. The first bad option stops parsing with an error, and a later
 * option of the same kind replaces an earlier one, except --drive, which adds to a list.
 */
#include "app/options.h"

#include <cctype>

namespace qz {

// Printed for --help, and after the message of every option error.
const char* const USAGE =
    "usage: qz [OPTION ...] NAME [ARG ...]\n"
    "       qz [--plain] [--drive X=DIR] --check FILE ...\n"
    "Runs the lesson NAME.QZX (found along QZPATH) with the DOS command line NAME ARG ...\n"
    "A NAME that is an existing file ending in .QZX runs that file; one ending in .txt or\n"
    ".qzl runs it as plain text (as --plain does).\n"
    "\n"
    "  --headless            no terminal and no window (implies --clock virtual)\n"
    "  --tty                 the terminal front end\n"
    "  --window              the window front end\n"
    "  --lines               line mode: text shown goes to standard output, keys come from\n"
    "                        standard input (the default when TERM is dumb)\n"
    "  --keys TEXT           keys typed into the program ({Enter} {F1} {wait N} ...)\n"
    "  --keys-file FILE      the same, read from FILE (UTF-8)\n"
    "  --screen-dump FILE    write the shown screen as text when the run ends\n"
    "  --png FILE            write the shown screen as a PNG image when the run ends\n"
    "  --transcript FILE     write every character shown, as UTF-8\n"
    "  --clock real|virtual  the host's time of day, or a repeatable virtual clock\n"
    "  --plain               NAME is a plain-text program file, used as named\n"
    "  --printer FILE        where printer echo goes (default printer.txt, appended)\n"
    "  --wav FILE            also render the speaker to a WAV file\n"
    "  --drive X=DIR         DOS drive X: names DIR; letters not named follow C:\n"
    "  --shell               V: commands that are not DOS's own run through /bin/sh -c\n"
    "  --record-keys FILE    write the keys typed as a key script that --keys-file replays\n"
    "  --trace FILE          write every statement line run, as MODULE:LINE: text\n"
    "  --check FILE ...      read programs without running them and list what would fail,\n"
    "                        as FILE:LINE: message (status 1 when something was found)\n"
    "  --help, --version     this text, or the version\n"
    "\n"
    "Exit status: 0 after a run that started, however it ended; 1 when the lesson could not\n"
    "start (Missing name, Not found, RAM too small, Prog too long); 2 for an option error.\n"
    "\n"
    "File names the lesson gives (records, data files, modules, pictures, fonts, the\n"
    "commands of V:) stay inside its drives: a link that leads out of a drive, and\n"
    "anything but a file or directory (a FIFO, a device), is a missing file. NAME,\n"
    "QZPATH and --printer may name any path.\n";

namespace {

// Only the kind and the message are set; the options keep their defaults.
ParsedCommand error(std::string message) {
  ParsedCommand p;
  p.kind = ParsedCommand::Error;
  p.error = std::move(message);
  return p;
}

// Any name not listed here, unknown ones included, must come without '=', so "--plain=1" and
// "--foo=1" are both reported as taking no value.
bool takes_value(const std::string& name) {
  static const char* const WITH_VALUE[] = {
      "--keys",    "--keys-file", "--screen-dump", "--png",         "--transcript", "--clock",
      "--printer", "--wav",       "--drive",       "--record-keys", "--trace"};
  for (const char* n : WITH_VALUE) {
    if (name == n) return true;
  }
  return false;
}

}  // namespace

ParsedCommand parse_command_line(const std::vector<std::string>& args) {
  ParsedCommand p;
  Options& o = p.options;
  std::size_t i = 0;
  for (; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--") {
      ++i;
      break;
    }
    // A single dash does not end the options here, so "-x" is taken as the lesson's name; in "qz
    // --tty LESSON --plain" the "--plain" is passed on to the lesson.
    if (!arg.starts_with("--")) break;
    std::string name = arg, value;
    bool has_inline_value = false;
    // The split is at the first '=', so "--drive=C=/tmp" gives the name "--drive" and the value
    // "C=/tmp".
    if (auto eq = arg.find('='); eq != std::string::npos) {
      name = arg.substr(0, eq);
      value = arg.substr(eq + 1);
      has_inline_value = true;
    }
    if (takes_value(name)) {
      if (!has_inline_value) {
        if (i + 1 >= args.size()) return error("option " + name + " needs a value");
        // The next argument is taken whatever it is: "--keys --tty" types the text "--tty" rather
        // than choosing a front end.
        value = args[++i];
      }
    } else if (has_inline_value) {
      return error("option " + name + " takes no value");
    }

    // Returns at once, so options after it are not checked, but an error in an option before it
    // has already been returned.
    if (name == "--help") {
      p.kind = ParsedCommand::Help;
      return p;
    } else if (name == "--version") {
      p.kind = ParsedCommand::Version;
      return p;
    } else if (name == "--headless") {
      o.front_end = FrontEndChoice::Headless;
    } else if (name == "--tty") {
      o.front_end = FrontEndChoice::Tty;
    } else if (name == "--window") {
      o.front_end = FrontEndChoice::Window;
    } else if (name == "--lines") {
      o.front_end = FrontEndChoice::Lines;
    } else if (name == "--plain") {
      o.plain = true;
    } else if (name == "--shell") {
      o.shell = true;
    } else if (name == "--check") {
      o.check = true;
    } else if (name == "--record-keys") {
      o.record_keys = value;
    } else if (name == "--trace") {
      o.trace = value;
    } else if (name == "--keys") {
      o.keys_text = value;
    } else if (name == "--keys-file") {
      o.keys_file = value;
    } else if (name == "--screen-dump") {
      o.screen_dump = value;
    } else if (name == "--png") {
      o.png = value;
    } else if (name == "--transcript") {
      o.transcript = value;
    } else if (name == "--wav") {
      o.wav = value;
    } else if (name == "--printer") {
      o.printer = value;
    } else if (name == "--clock") {
      if (value == "real") {
        o.clock = ClockMode::Real;
      } else if (value == "virtual") {
        o.clock = ClockMode::Virtual;
      } else {
        return error("--clock takes real or virtual, not '" + value + "'");
      }
    } else if (name == "--drive") {
      // Needs a letter, '=' and a directory of at least one character: "C=" and "1=/tmp" are
      // rejected. The letter is stored in the case it was given.
      if (value.size() < 3 || value[1] != '=' ||
          !std::isalpha(static_cast<unsigned char>(value[0]))) {
        return error("--drive takes X=DIR, not '" + value + "'");
      }
      o.drives.emplace_back(value[0], value.substr(2));
    } else {
      return error("unknown option " + name);
    }
  }
  for (; i < args.size(); ++i) o.args.push_back(args[i]);
  // Checked only after every argument has been read, so a later "--help" still returns help first.
  if (o.check && o.args.empty()) return error("--check needs at least one program FILE");
  return p;
}

}  // namespace qz

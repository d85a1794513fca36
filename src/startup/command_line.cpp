/*
 * Turns the qz command line into one interpreter run. parse_options fills an Options record, and
 * qz_main then picks the front end, builds the Machine with a clock, maps drives and the printer,
 * opens the run outputs and installs the stop signals. It then creates a host (the terminal,
 * falling back to headless) and runs the interpreter to its end. After the run it finishes the
 * host and writes the WAV file. The host is attached to the machine only around the run and
 * detached before either is destroyed.
 */
#include "startup/command_line.h"

#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "host/headless_host.h"
#include "host/key_script.h"
#include "host/run_outputs.h"
#include "host/stop_signals.h"
#include "host/terminal_host.h"
#include "host/wav_writer.h"
#include "machine/machine.h"
#include "startup/startup.h"

namespace qz {
namespace {

// Printed after every option error on standard error, and by --help on standard output.
constexpr const char* USAGE =
    "usage: qz [OPTION ...] NAME [ARG ...]\n"
    "Runs the lesson NAME.QZX (found along QZPATH) with the DOS command line NAME ARG ...\n"
    "\n"
    "  --headless            no terminal and no window (implies --clock virtual)\n"
    "  --tty                 the terminal front end\n"
    "  --window              the window front end\n"
    "  --keys TEXT           keys typed into the program ({Enter} {F1} {wait N} ...)\n"
    "  --keys-file FILE      the same, read from FILE (UTF-8)\n"
    "  --screen-dump FILE    write the shown screen as text when the run ends\n"
    "  --png FILE            write the shown screen as a PNG image when the run ends\n"
    "  --transcript FILE     write every character shown, as UTF-8\n"
    "  --clock real|virtual  the host's time of day, or a repeatable virtual clock\n"
    "  --plain               NAME is a plain-text program file, used as named\n"
    "  --printer FILE        where printer echo goes (default printer.txt, appended)\n"
    "  --wav FILE            also render the speaker to a WAV file\n"
    "  --drive X=DIR         DOS drive X: names directory DIR\n"
    "  --help, --version     this text, or the version\n";

enum class FrontEnd { Auto, Headless, Tty, Window };

// Empty strings mean that output was not asked for; optionals tell "not given" apart from any
// value. Repeated options overwrite earlier ones, except --drive, which accumulates.
struct Options {
  FrontEnd front_end = FrontEnd::Auto;
  std::optional<ClockMode> clock;
  std::optional<std::string> keys_text, keys_file;
  std::string screen_dump, png, transcript, wav;
  std::optional<std::string> printer;
  std::vector<std::pair<char, std::string>> drives;
  bool plain = false;
  std::vector<std::string> args;  // NAME and the DOS command line after it
};

// Exit status 2 marks an option error.
int option_error(const std::string& message) {
  std::fprintf(stderr, "qz: %s\n%s", message.c_str(), USAGE);
  return 2;
}

// Parses the options; gives an exit status when the command is already answered.
std::optional<int> parse_options(int argc, char** argv, Options& o) {
  // The index outlives the loop: parsing stops at "--" or at the first argument not starting with
  // "--", and everything from there on goes to args. For example, "qz --tty L --keys x" gives args
  // {L, --keys, x}.
  int i = 1;
  for (; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--") {
      ++i;
      break;
    }
    if (!arg.starts_with("--")) break;
    std::string name = arg, value;
    bool has_inline_value = false;
    // Splits at the first '=' only, so "--drive=C=DIR" gives the name "--drive" and the value
    // "C=DIR".
    if (auto eq = arg.find('='); eq != std::string::npos) {
      name = arg.substr(0, eq);
      value = arg.substr(eq + 1);
      has_inline_value = true;
    }
    // Without an inline value, the next argument is consumed as the value whatever it looks like,
    // so "--keys --tty" types the text "--tty".
    auto take_value = [&]() -> bool {
      if (has_inline_value) return true;
      if (i + 1 >= argc) return false;
      value = argv[++i];
      return true;
    };
    static const char* const WITH_VALUE[] = {"--keys",    "--keys-file",  "--screen-dump",
                                             "--png",     "--transcript", "--clock",
                                             "--printer", "--wav",        "--drive"};
    bool needs_value = false;
    for (const char* n : WITH_VALUE) needs_value |= name == n;
    if (needs_value) {
      if (!take_value()) return option_error("option " + name + " needs a value");
    } else if (has_inline_value) {
      return option_error("option " + name + " takes no value");
    }

    if (name == "--help") {
      std::fputs(USAGE, stdout);
      return 0;
    } else if (name == "--version") {
      std::printf("qz %s\n", QZ_VERSION);
      return 0;
    } else if (name == "--headless") {
      o.front_end = FrontEnd::Headless;
    } else if (name == "--tty") {
      o.front_end = FrontEnd::Tty;
    } else if (name == "--window") {
      o.front_end = FrontEnd::Window;
    } else if (name == "--plain") {
      o.plain = true;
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
        return option_error("--clock takes real or virtual, not '" + value + "'");
      }
    } else if (name == "--drive") {
      // Needs a letter, '=' and a non-empty DIR, so "C=" is refused. The letter is kept as typed.
      if (value.size() < 3 || value[1] != '=' ||
          !std::isalpha(static_cast<unsigned char>(value[0]))) {
        return option_error("--drive takes X=DIR, not '" + value + "'");
      }
      o.drives.emplace_back(value[0], value.substr(2));
    } else {
      return option_error("unknown option " + name);
    }
  }
  // NAME may be missing; run_interpreter then refuses with "Missing name".
  for (; i < argc; ++i) o.args.emplace_back(argv[i]);
  return std::nullopt;
}

// Gives nullopt only when the file cannot be opened.
std::optional<std::string> read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

FrontEnd choose_front_end(FrontEnd asked) {
  if (asked != FrontEnd::Auto) return asked;
  // Both standard input and standard output must be terminals; piped output alone selects
  // headless.
  if (isatty(STDIN_FILENO) && isatty(STDOUT_FILENO)) return FrontEnd::Tty;
  return FrontEnd::Headless;
}

}  // namespace

int qz_main(int argc, char** argv) {
  Options o;
  if (auto status = parse_options(argc, argv, o)) return *status;

  std::vector<ScriptKey> keys;
  if (o.keys_text || o.keys_file) {
    std::string text;
    if (o.keys_file) {
      auto file = read_file(*o.keys_file);
      if (!file) return option_error("cannot read key file '" + *o.keys_file + "'");
      text = *file;
    }
    // The file's text comes first and --keys is appended directly, so both are parsed as one
    // script.
    if (o.keys_text) text += *o.keys_text;
    std::string error;
    auto parsed = parse_key_script(text, error);
    if (!parsed) return option_error(error);
    keys = std::move(*parsed);
  }
  if (!o.png.empty()) std::fputs("qz: --png is not available in this version; ignored\n", stderr);

  FrontEnd front_end = choose_front_end(o.front_end);
  if (front_end == FrontEnd::Window) {
    std::fputs("qz: the window front end is not available in this version; running headless\n",
               stderr);
    front_end = FrontEnd::Headless;
  }
  // An explicit --clock wins. Otherwise headless runs get the virtual clock. This is decided
  // before the terminal host is tried, so a terminal that fails and falls back to headless keeps
  // the real clock.
  ClockMode clock =
      o.clock.value_or(front_end == FrontEnd::Headless ? ClockMode::Virtual : ClockMode::Real);
  auto machine = std::make_unique<Machine>(clock);
  for (auto& [letter, dir] : o.drives) machine->names().map_drive(letter, dir);
  if (o.printer) machine->set_printer_path(*o.printer);

  // Opened before a front end takes the terminal, so a fault is seen on a normal screen.
  RunOutputs outputs;
  std::string error;
  if (!outputs.open(o.transcript, o.screen_dump, error)) return option_error(error);

  install_stop_signals();
  machine->set_stop_flag(stop_request());

  std::unique_ptr<Host> host;
  // keys are not moved here, so a terminal host that fails still leaves them for the headless host
  // below.
  if (front_end == FrontEnd::Tty && !keys.empty()) {
    std::fputs("qz: the key script is typed only in headless runs (--headless); ignored\n", stderr);
  }
  if (front_end == FrontEnd::Tty) {
    host = make_terminal_host(*machine, error);
    if (!host) {
      std::fprintf(stderr, "qz: %s; running headless\n", error.c_str());
    }
  }
  if (!host) host = std::make_unique<HeadlessHost>(*machine, HeadlessOptions{std::move(keys)});

  // outputs is a local of this function and outlives the host's use of it.
  host->outputs = &outputs;
  machine->set_host(host.get());

  StartOptions start;
  start.plain = o.plain;
  // Logging starts before the run so every speaker change is recorded, and rendering ends at the
  // clock's time after the run.
  if (!o.wav.empty()) machine->speaker().start_log();
  run_interpreter(*machine, o.args, start);
  host->finish(*machine);
  if (!o.wav.empty()) {
    auto samples = render_tones(machine->speaker().changes(), machine->clock().now_micros());
    // A failed WAV write is only reported; the exit status stays 0.
    if (!write_wav(o.wav, samples, WAV_SAMPLE_RATE, error)) {
      std::fprintf(stderr, "qz: %s\n", error.c_str());
    }
  }
  // Cleared while the host still exists, so the machine keeps no pointer to it once host is
  // destroyed at return.
  machine->set_host(nullptr);
  return 0;
}

}  // namespace qz

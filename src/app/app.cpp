#include "app/app.h"

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/options.h"
#include "app/run_outputs.h"
#include "host/headless_front_end.h"
#include "host/key_script.h"
#include "host/stop_signals.h"
#include "host/terminal_front_end.h"
#include "host/wav_writer.h"
#include "machine/machine.h"
#include "startup/startup.h"

namespace qz {
namespace {

int option_error(const std::string& message) {
  std::fprintf(stderr, "qz: %s\n%s", message.c_str(), USAGE);
  return 2;
}

std::optional<std::string> read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

FrontEndChoice choose_front_end(FrontEndChoice asked) {
  if (asked != FrontEndChoice::Auto) return asked;
  if (isatty(STDIN_FILENO) && isatty(STDOUT_FILENO)) return FrontEndChoice::Tty;
  return FrontEndChoice::Headless;
}

// The key script of the options (file first, then text); an option error in `error`.
std::optional<std::vector<ScriptKey>> key_script(const Options& o, std::string& error) {
  if (!o.keys_text && !o.keys_file) return std::vector<ScriptKey>{};
  std::string text;
  if (o.keys_file) {
    auto file = read_file(*o.keys_file);
    if (!file) {
      error = "cannot read key file '" + *o.keys_file + "'";
      return std::nullopt;
    }
    text = *file;
  }
  if (o.keys_text) text += *o.keys_text;
  return parse_key_script(text, error);
}

}  // namespace

int qz_main(int argc, char** argv) {
  const ParsedCommand command = parse_command_line(std::vector<std::string>(argv + 1, argv + argc));
  switch (command.kind) {
    case ParsedCommand::Help:
      std::fputs(USAGE, stdout);
      return 0;
    case ParsedCommand::Version:
      std::printf("qz %s\n", QZ_VERSION);
      return 0;
    case ParsedCommand::Error:
      return option_error(command.error);
    case ParsedCommand::Run:
      break;
  }
  const Options& o = command.options;

  std::string error;
  auto keys = key_script(o, error);
  if (!keys) return option_error(error);

  FrontEndChoice front_end = choose_front_end(o.front_end);
  if (front_end == FrontEndChoice::Window) {
    std::fputs("qz: the window front end is not available in this version; running headless\n",
               stderr);
    front_end = FrontEndChoice::Headless;
  }
  const ClockMode clock = o.clock.value_or(
      front_end == FrontEndChoice::Headless ? ClockMode::Virtual : ClockMode::Real);
  auto machine = std::make_unique<Machine>(clock);
  for (const auto& [letter, dir] : o.drives) machine->names().map_drive(letter, dir);
  if (o.printer) machine->set_printer_path(*o.printer);

  // Opened before a front end takes the terminal, so a fault is seen on a normal screen.
  RunOutputs outputs;
  if (!outputs.open(o.transcript, o.screen_dump, o.png, error)) return option_error(error);

  install_stop_signals();
  std::unique_ptr<FrontEnd> host;
  if (front_end == FrontEndChoice::Tty && !keys->empty()) {
    std::fputs("qz: the key script is typed only in headless runs (--headless); ignored\n", stderr);
  }
  if (front_end == FrontEndChoice::Tty) {
    host = make_terminal_front_end(*machine, error);
    if (!host) std::fprintf(stderr, "qz: %s; running headless\n", error.c_str());
  }
  if (!host) {
    host = std::make_unique<HeadlessFrontEnd>(*machine,
                                              HeadlessOptions{std::move(*keys), stop_request()});
  }
  machine->set_front_end(host.get());

  StartOptions start;
  start.plain = o.plain;
  start.run.stop_flag = stop_request();
  start.run.screen_chars = &outputs;
  if (!o.wav.empty()) machine->speaker().start_log();
  run_interpreter(*machine, o.args, start);

  // The front end gives the terminal back first; then every output is written.
  host->close(*machine);
  machine->set_front_end(nullptr);
  for (const std::string& message : outputs.finish(*machine)) {
    std::fprintf(stderr, "qz: %s\n", message.c_str());
  }
  if (!o.wav.empty()) {
    auto samples = render_tones(machine->speaker().changes(), machine->clock().now_micros());
    if (!write_wav(o.wav, samples, WAV_SAMPLE_RATE, error)) {
      std::fprintf(stderr, "qz: %s\n", error.c_str());
    }
  }
  return 0;
}

}  // namespace qz

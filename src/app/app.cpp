#include "app/app.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/options.h"
#include "app/run_outputs.h"
#include "host/headless_front_end.h"
#include "host/key_recorder.h"
#include "host/key_script.h"
#include "host/lines_front_end.h"
#include "host/stop_signals.h"
#include "host/terminal_front_end.h"
#include "host/window_front_end.h"
#include "interp/statement_trace.h"
#include "interp/static_check.h"
#include "machine/dos_command_interpreter.h"
#include "machine/dos_files.h"
#include "machine/machine.h"
#include "machine/ports.h"
#include "program/bounded_read.h"
#include "startup/startup.h"

namespace qz {
namespace {

int option_error(const std::string& message) {
  std::fprintf(stderr, "qz: %s\n%s", message.c_str(), USAGE);
  return 2;
}

// Whether an output file named by the user can be appended to (it is created if missing).
bool can_append(const std::string& path, std::string& reason) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) {
    reason = std::strerror(errno);
    return false;
  }
  ::close(fd);
  return true;
}

FrontEndChoice choose_front_end(FrontEndChoice asked) {
  if (asked != FrontEndChoice::Auto) return asked;
  // A terminal that cannot place the cursor (an editor's shell buffer, a screen reader's
  // console) gets the text as a stream of lines.
  if (const char* term = std::getenv("TERM"); term && std::string_view(term) == "dumb") {
    return FrontEndChoice::Lines;
  }
  if (isatty(STDIN_FILENO) && isatty(STDOUT_FILENO)) return FrontEndChoice::Tty;
  if (display_named()) return FrontEndChoice::Window;
  return FrontEndChoice::Headless;
}

// A window must be looked after while the program runs without waiting (drawn, its events
// taken, closing it acted on): its front end is polled every few statements.
struct StatementPoll {
  static constexpr unsigned EVERY = 64;
  FrontEnd* front_end = nullptr;
  KeyRecorder* recorder = nullptr;  // when the keys are recorded: the front end's recorder

  static bool hook(void* context, Machine& m) {
    auto* self = static_cast<StatementPoll*>(context);
    if (self->recorder) {
      self->recorder->poll_between_statements(m);
    } else {
      self->front_end->poll(m);
    }
    return self->front_end->stop_requested();
  }
};

// The key script of the options (file first, then text); an option error in `error`.
std::optional<std::vector<ScriptKey>> key_script(const Options& o, std::string& error) {
  if (!o.keys_text && !o.keys_file) return std::vector<ScriptKey>{};
  std::string text;
  if (o.keys_file) {
    int reason = 0;
    switch (read_bounded(*o.keys_file, KEY_SCRIPT_FILE_LIMIT, text, reason)) {
      case BoundedRead::Read:
        break;
      case BoundedRead::TooLarge:
        error = "key file '" + *o.keys_file + "' is larger than " +
                std::to_string(KEY_SCRIPT_FILE_LIMIT >> 20) + " MiB";
        return std::nullopt;
      case BoundedRead::Failed:
        error = "cannot read key file '" + *o.keys_file + "': " + std::strerror(reason);
        return std::nullopt;
    }
  }
  if (o.keys_text) text += *o.keys_text;
  return parse_key_script(text, error);
}

// A file of the run's own (the trace, the recorded keys), created before the run so that
// a name that cannot be written is found at once.
class OutputFile {
 public:
  OutputFile() = default;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  ~OutputFile() { close(); }

  // Nothing to do without a name; false (reported) when the file cannot be created.
  bool open(const std::optional<std::string>& path, const char* what) {
    if (!path) return true;
    file_ = std::fopen(path->c_str(), "w");
    if (!file_) {
      std::fprintf(stderr, "qz: cannot write the %s file '%s': %s\n", what, path->c_str(),
                   std::strerror(errno));
      return false;
    }
    path_ = *path;
    what_ = what;
    return true;
  }
  explicit operator bool() const { return file_ != nullptr; }
  std::FILE* get() const { return file_; }
  // False (reported) when what was written did not all reach the file.
  bool close() {
    if (!file_) return true;
    const bool ok = std::ferror(file_) == 0 && std::fclose(file_) == 0;
    file_ = nullptr;
    if (!ok)
      std::fprintf(stderr, "qz: the %s file '%s' could not be written\n", what_, path_.c_str());
    return ok;
  }

 private:
  std::FILE* file_ = nullptr;
  std::string path_;
  const char* what_ = "";
};

// qz --check FILE ...: the findings on standard output; status 1 when there are any.
int check_command(const Options& o) {
  Machine machine(ClockMode::Virtual);
  for (const auto& [letter, dir] : o.drives) machine.names().map_drive(letter, dir);
  const std::vector<CheckFinding> findings = check_programs(machine, o.args, o.plain);
  for (const CheckFinding& f : findings) {
    if (f.line == 0) {
      std::printf("%s: %s\n", f.file.c_str(), f.message.c_str());
    } else {
      std::printf("%s:%u: %s\n", f.file.c_str(), unsigned(f.line), f.message.c_str());
    }
  }
  return findings.empty() ? 0 : 1;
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
  if (o.check) return check_command(o);

  std::string error;
  auto keys = key_script(o, error);
  if (!keys) return option_error(error);

  // Created before a front end takes the terminal or opens its window, so a fault is seen
  // on a normal screen before the run, not after a long session.
  RunOutputs outputs;
  if (!outputs.open({o.transcript, o.screen_dump, o.png, o.wav}, error)) {
    std::fprintf(stderr, "qz: %s\n", error.c_str());
    return 2;
  }
  if (std::string reason; o.printer && !can_append(*o.printer, reason)) {
    std::fprintf(stderr, "qz: cannot write the printer file '%s': %s\n", o.printer->c_str(),
                 reason.c_str());
    return 2;
  }
  OutputFile trace_file, keys_file;
  if (!trace_file.open(o.trace, "trace") || !keys_file.open(o.record_keys, "key")) return 2;

  install_stop_signals();
  FrontEndChoice front_end = choose_front_end(o.front_end);
  // The window opens before the machine is made, so that a run that cannot have one is a
  // headless run in every way (its clock included). Without a lesson name there is nothing
  // to show.
  std::unique_ptr<FrontEnd> window;
  if (front_end == FrontEndChoice::Window && !o.args.empty()) {
    window = make_window_front_end(o.args.front(), error);
    if (!window) std::fprintf(stderr, "qz: %s; running headless\n", error.c_str());
  }
  if (front_end == FrontEndChoice::Window && !window) front_end = FrontEndChoice::Headless;
  // Line mode keeps real time for a person at a terminal (pauses and tones take their time)
  // and runs repeatably, on the virtual clock, for answers from a pipe or a file.
  // A recorded run keeps the virtual clock in the terminal and the window too, so that its
  // replay, headless, sees the keys at the same times.
  const bool virtual_by_default =
      front_end == FrontEndChoice::Headless ||
      (front_end == FrontEndChoice::Lines && !lines_input_is_terminal()) ||
      (o.record_keys && (front_end == FrontEndChoice::Tty || front_end == FrontEndChoice::Window));
  const ClockMode clock =
      o.clock.value_or(virtual_by_default ? ClockMode::Virtual : ClockMode::Real);
  auto machine = std::make_unique<Machine>(clock);
  for (const auto& [letter, dir] : o.drives) machine->names().map_drive(letter, dir);
  if (o.printer) machine->dos_files().set_printer_path(*o.printer);
  machine->command_interpreter().set_host_shell(o.shell);

  std::unique_ptr<FrontEnd> host = std::move(window);
  if (front_end != FrontEndChoice::Headless && front_end != FrontEndChoice::Lines &&
      !keys->empty()) {
    std::fputs("qz: the key script is typed only in headless and line runs; ignored\n", stderr);
  }
  if (front_end == FrontEndChoice::Lines) {
    // Standard output carries the lesson's text: a line at a time, and all of it before the
    // program waits (the front end flushes there).
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    outputs.also_show_on(stdout);
    host = make_lines_front_end(*machine, LinesOptions{std::move(*keys), stop_request()});
  }
  if (front_end == FrontEndChoice::Tty) {
    host = make_terminal_front_end(*machine, error);
    if (!host) std::fprintf(stderr, "qz: %s; running headless\n", error.c_str());
  }
  if (!host) {
    host = std::make_unique<HeadlessFrontEnd>(*machine,
                                              HeadlessOptions{std::move(*keys), stop_request()});
  }
  KeyRecorder* recorder = nullptr;
  if (keys_file) {
    auto recording = std::make_unique<KeyRecorder>(*machine, std::move(host), keys_file.get());
    recorder = recording.get();
    host = std::move(recording);
  }
  machine->set_front_end(host.get());

  StartOptions start;
  start.plain = o.plain;
  std::optional<TraceWriter> trace;
  if (trace_file) {
    trace.emplace(trace_file.get());
    start.run.trace = &*trace;
    // Every line through the general path, where the trace sees it.
    start.decoded_lines = false;
  }
  start.run.stop_flag = stop_request();
  start.run.screen_chars = &outputs;
  StatementPoll statement_poll{host.get(), recorder};
  if (front_end == FrontEndChoice::Window) {
    start.run.statement_hook = StatementPoll::hook;
    start.run.statement_hook_context = &statement_poll;
    start.run.statement_hook_every = StatementPoll::EVERY;
    start.run.statement_hook_only_polls = true;
  }
  machine->ports().speaker().start_log(outputs.tone_log());
  const StartResult result = run_interpreter(*machine, o.args, start);
  // From here on a stop signal cannot lose what the run leaves behind.
  stop_signals_run_over();

  // The front end gives the terminal back first; then every output is written.
  host->close(*machine);
  machine->set_front_end(nullptr);
  outputs.finish(*machine);
  if (trace) trace->finish();
  // A file that could not be written is reported; the run still counts as run.
  trace_file.close();
  keys_file.close();
  if (recorder && recorder->left_out() != 0) {
    std::fprintf(stderr,
                 "qz: %u key(s) typed have no name in a key script (Alt, or Ctrl with a key "
                 "other than a letter) and were left out of '%s'\n",
                 recorder->left_out(), o.record_keys->c_str());
  }
  if (!result.started()) {
    // The lesson's own message is on standard output; this says what was tried.
    std::fflush(stdout);
    std::fprintf(stderr, "qz: %s\n", result.why.c_str());
    return 1;
  }
  return 0;
}

}  // namespace qz

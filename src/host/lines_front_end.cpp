#include "host/lines_front_end.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>

#include "host/headless_front_end.h"
#include "host/line_input.h"
#include "host/stop_signals.h"
#include "host/terminal_keys.h"
#include "machine/bios_keyboard.h"
#include "machine/machine.h"

namespace qz {
namespace {

using SigAction = struct sigaction;

// What the signal handlers need to give the terminal back: the only state kept outside the
// front end's object.
struct TerminalModes {
  termios saved{};  // the user's modes
  termios ours{};
  volatile std::sig_atomic_t active = 0;  // the terminal is in our modes
  bool exit_handler_registered = false;
};
TerminalModes g_modes;

constexpr std::array<int, 6> FATAL_SIGNALS = {SIGQUIT, SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL};

// Gives the terminal back. Safe in signal handlers.
void restore_modes() {
  if (!g_modes.active) return;
  g_modes.active = 0;
  ::tcsetattr(STDIN_FILENO, TCSANOW, &g_modes.saved);
}

// Fatal errors: restore, then die of the same signal (the handler was reset on entry).
void on_fatal_signal(int sig) {
  const int saved_errno = errno;
  restore_modes();
  ::raise(sig);
  errno = saved_errno;
}

// Stopped from outside (kill -TSTP): the user's modes while stopped, ours again after.
void on_stop(int) {
  const int saved_errno = errno;
  if (g_modes.active) ::tcsetattr(STDIN_FILENO, TCSANOW, &g_modes.saved);
  ::raise(SIGSTOP);
  errno = saved_errno;
}

void on_continue(int) {
  const int saved_errno = errno;
  if (g_modes.active) ::tcsetattr(STDIN_FILENO, TCSANOW, &g_modes.ours);
  errno = saved_errno;
}

class LinesFrontEnd final : public HeadlessFrontEnd {
 public:
  LinesFrontEnd(Machine& m, LinesOptions options, bool terminal)
      : HeadlessFrontEnd(m, HeadlessOptions{std::move(options.keys), options.stop_flag}),
        input_(terminal ? LineInput::Kind::Terminal : LineInput::Kind::Text),
        terminal_(terminal) {
    int fds[2];
    if (::pipe2(fds, O_NONBLOCK | O_CLOEXEC) == 0) {
      wake_read_ = fds[0];
      wake_write_ = fds[1];
      set_stop_wake_fd(wake_write_);
    }
    if (terminal) take_terminal();
  }
  ~LinesFrontEnd() override { give_back(); }

  WaitResult wait(Machine& m, std::optional<uint64_t> deadline_us, bool want_key) override {
    std::fflush(stdout);
    // A person at a terminal who presses a key while the program pauses (W:, a tone) means
    // it now, as a script's timed key is typed at its time: a pause that a key cuts short
    // ends. Keys from a pipe or a file wait for the next key read.
    if (terminal_ && !want_key && deadline_us && !m.clock().is_virtual() && script_used_up() &&
        !m.keyboard().peek()) {
      switch (more_keys(m, deadline_us)) {
        case MoreKeys::Typed:
          return WaitResult::Key;
        case MoreKeys::Stop:
          return WaitResult::Stop;
        case MoreKeys::None:
          break;
      }
    }
    return HeadlessFrontEnd::wait(m, deadline_us, want_key);
  }
  void present(Machine&) override { std::fflush(stdout); }
  void notice(std::string_view text) override {
    std::fflush(stdout);
    FrontEnd::notice(text);
  }
  void close(Machine&) override {
    std::fflush(stdout);
    give_back();
  }

 protected:
  MoreKeys more_keys(Machine& m, std::optional<uint64_t> deadline_us) override;
  const char* ran_out_note() const override {
    return "qz: standard input ended while the program waits for a key; run ended";
  }

 private:
  void take_terminal();
  void give_back();
  void read_input();
  void note_skipped();

  LineInput input_;
  const bool terminal_;  // a person types at a terminal read a character at a time
  bool ended_ = false;
  std::size_t skipped_noted_ = 0;
  int wake_read_ = -1, wake_write_ = -1;
  bool took_terminal_ = false;
  std::array<SigAction, FATAL_SIGNALS.size()> old_fatal_{};
  SigAction old_tstp_{}, old_cont_{};
};

void LinesFrontEnd::take_terminal() {
  if (g_modes.active || ::tcgetattr(STDIN_FILENO, &g_modes.saved) != 0) return;
  termios ours = g_modes.saved;
  // A character at a time, without the terminal's echo; a carriage return stays one (Enter).
  ours.c_lflag &= ~tcflag_t(ICANON | ECHO | ECHONL | IEXTEN);
  ours.c_iflag &= ~tcflag_t(ICRNL | INLCR | IGNCR | IXON);
  // Ctrl-C still stops the run (a key is read only when the program asks for one, so a
  // program busy elsewhere could not be stopped by a key); Ctrl-Z is a key.
  ours.c_lflag |= ISIG;
  ours.c_cc[VSUSP] = _POSIX_VDISABLE;
  ours.c_cc[VMIN] = 1;
  ours.c_cc[VTIME] = 0;
  g_modes.ours = ours;
  if (!g_modes.exit_handler_registered) {
    std::atexit(restore_modes);
    g_modes.exit_handler_registered = true;
  }
  SigAction sa{};
  sigemptyset(&sa.sa_mask);
  for (std::size_t i = 0; i < FATAL_SIGNALS.size(); ++i) {
    ::sigaction(FATAL_SIGNALS[i], nullptr, &old_fatal_[i]);
    if (old_fatal_[i].sa_handler == SIG_IGN) continue;
    sa.sa_handler = on_fatal_signal;
    sa.sa_flags = SA_RESETHAND;
    ::sigaction(FATAL_SIGNALS[i], &sa, nullptr);
  }
  sa.sa_flags = SA_RESTART;
  sa.sa_handler = on_stop;
  ::sigaction(SIGTSTP, &sa, &old_tstp_);
  sa.sa_handler = on_continue;
  ::sigaction(SIGCONT, &sa, &old_cont_);
  set_stop_last_resort(restore_modes);
  g_modes.active = 1;
  took_terminal_ = true;
  ::tcsetattr(STDIN_FILENO, TCSADRAIN, &g_modes.ours);
}

void LinesFrontEnd::give_back() {
  if (wake_write_ >= 0) {
    set_stop_wake_fd(-1);
    ::close(wake_read_);
    ::close(wake_write_);
    wake_read_ = wake_write_ = -1;
  }
  if (!took_terminal_) return;
  took_terminal_ = false;
  // No signal may restore the terminal halfway through this.
  sigset_t all, old;
  sigfillset(&all);
  ::sigprocmask(SIG_BLOCK, &all, &old);
  set_stop_last_resort(nullptr);
  restore_modes();
  for (std::size_t i = 0; i < FATAL_SIGNALS.size(); ++i) {
    ::sigaction(FATAL_SIGNALS[i], &old_fatal_[i], nullptr);
  }
  ::sigaction(SIGTSTP, &old_tstp_, nullptr);
  ::sigaction(SIGCONT, &old_cont_, nullptr);
  ::sigprocmask(SIG_SETMASK, &old, nullptr);
}

void LinesFrontEnd::read_input() {
  std::array<uint8_t, 4096> buf;
  const ssize_t n = ::read(STDIN_FILENO, buf.data(), buf.size());
  if (n > 0) {
    input_.feed(std::span(buf.data(), std::size_t(n)));
  } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
    ended_ = true;  // the end of input, or input that cannot be read
  }
}

void LinesFrontEnd::note_skipped() {
  if (input_.skipped() == skipped_noted_) return;
  if (skipped_noted_ == 0) {
    notice(
        "qz: standard input held a character that no key types (it is read as UTF-8 text of "
        "code page 437 characters); skipped");
  }
  skipped_noted_ = input_.skipped();
}

HeadlessFrontEnd::MoreKeys LinesFrontEnd::more_keys(Machine& m,
                                                    std::optional<uint64_t> deadline_us) {
  bool pause_ended = false;  // no byte followed a held incomplete key in time
  for (;;) {
    const auto key = input_.next_key(ended_ || pause_ended);
    pause_ended = false;
    note_skipped();
    if (key) {
      // The program asked with the buffer empty, so there is room.
      m.keyboard().push(*key);
      return MoreKeys::Typed;
    }
    if (ended_) return MoreKeys::None;
    if (stop_requested()) return MoreKeys::Stop;

    // How long to wait for input: without a deadline, until it comes; for a key poll (a
    // deadline that is now), not at all; until the deadline on the real clock. The virtual
    // clock waits for input however long it takes, as if it came at once, so that a run
    // from a pipe is the same however fast the pipe fills.
    int timeout_ms = -1;
    if (deadline_us) {
      const uint64_t now = m.clock().now_micros();
      if (*deadline_us <= now) {
        timeout_ms = 0;
      } else if (!m.clock().is_virtual()) {
        timeout_ms = int(std::min<uint64_t>((*deadline_us - now + 999) / 1000, INT_MAX));
      }
    }
    if (input_.holding()) {
      constexpr int ESCAPE_MS = int(ESCAPE_TIMEOUT_MICROS / 1000);
      timeout_ms = timeout_ms < 0 ? ESCAPE_MS : std::min(timeout_ms, ESCAPE_MS);
    }
    std::array<pollfd, 2> fds{{{STDIN_FILENO, POLLIN, 0}, {wake_read_, POLLIN, 0}}};
    const int r = ::poll(fds.data(), wake_read_ >= 0 ? 2 : 1, timeout_ms);
    if (r < 0) {
      if (errno != EINTR) ended_ = true;
      continue;
    }
    if (r == 0) {
      if (!input_.holding()) return MoreKeys::None;
      pause_ended = true;
      continue;
    }
    if (fds[1].revents) {
      std::array<char, 64> drain;
      while (::read(wake_read_, drain.data(), drain.size()) > 0) {
      }
    }
    if (fds[0].revents) read_input();
  }
}

}  // namespace

bool lines_input_is_terminal() {
  return ::isatty(STDIN_FILENO) != 0;
}

std::unique_ptr<FrontEnd> make_lines_front_end(Machine& m, LinesOptions options) {
  // Read a character at a time only where a person types and sees the program's echo.
  const bool terminal = lines_input_is_terminal() && ::isatty(STDOUT_FILENO);
  return std::make_unique<LinesFrontEnd>(m, std::move(options), terminal);
}

}  // namespace qz

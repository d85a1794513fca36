#include "host/terminal_front_end.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "host/audio_out.h"
#include "host/screen_dump.h"
#include "host/stop_signals.h"
#include "host/terminal_colors.h"
#include "host/terminal_keys.h"
#include "host/terminal_picture.h"
#include "host/terminal_render.h"
#include "machine/bios_keyboard.h"
#include "machine/machine.h"

namespace qz {
namespace {

// How often poll() looks at the terminal while the program runs without waiting.
constexpr uint64_t INPUT_CHECK_MICROS = 10'000;
// Shortest time between two frames (about 60 a second).
constexpr uint64_t FRAME_MICROS = 16'667;

// What the signal handlers and the exit handler need to give the terminal back: the only
// state this front end keeps outside its object.
struct SignalState {
  termios saved{};                   // the user's terminal modes
  termios raw{};                     // ours
  volatile sig_atomic_t active = 0;  // the terminal is in our modes
  volatile sig_atomic_t resized = 0;
  volatile sig_atomic_t resumed = 0;
  volatile sig_atomic_t cursor_shapes = 0;
  volatile sig_atomic_t wake_fd = -1;  // write end of the pipe that wakes the wait
  // The start of the standard output text held back while the screen is in use, so that
  // a run ended by a signal still writes it.
  std::array<char, 4096> console{};
  volatile sig_atomic_t console_len = 0;
  bool exit_handler_registered = false;
};
SignalState g_term;

constexpr std::string_view ENTER_SCREEN =
    "\x1b[?1049h"  // alternate screen
    "\x1b[?7l"     // no automatic margins: writing the last column never scrolls
    "\x1b[?25l"    // cursor hidden until a frame places it
    "\x1b[0m\x1b[H\x1b[2J";
constexpr std::string_view RESET_CURSOR_SHAPE = "\x1b[0 q";
constexpr std::string_view LEAVE_SCREEN =
    "\x1b[0m"
    "\x1b[?25h"
    "\x1b[?7h"
    "\x1b[?1049l";

// Writes everything, waiting while the terminal is slow; gives up on errors. Safe in
// signal handlers.
void write_all(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    ssize_t n = ::write(fd, data, size);
    if (n > 0) {
      data += n;
      size -= std::size_t(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && errno == EAGAIN) {
      pollfd p{fd, POLLOUT, 0};
      if (::poll(&p, 1, 1000) <= 0) return;
    } else {
      return;
    }
  }
}
void write_all(int fd, std::string_view text) {
  write_all(fd, text.data(), text.size());
}

// Puts the terminal into our modes. Safe in signal handlers.
void enter_modes() {
  ::tcsetattr(STDIN_FILENO, TCSANOW, &g_term.raw);
  write_all(STDOUT_FILENO, ENTER_SCREEN);
}

// Gives the terminal back as it was. Safe in signal handlers.
void leave_modes() {
  if (g_term.cursor_shapes) write_all(STDOUT_FILENO, RESET_CURSOR_SHAPE);
  write_all(STDOUT_FILENO, LEAVE_SCREEN);
  ::tcsetattr(STDIN_FILENO, TCSANOW, &g_term.saved);
}

void wake() {
  int fd = g_term.wake_fd;
  if (fd < 0) return;
  char b = 1;
  [[maybe_unused]] ssize_t n = ::write(fd, &b, 1);
}

// Restores the terminal and writes the held standard output. Safe in signal handlers.
void restore_for_exit() {
  if (!g_term.active) return;
  g_term.active = 0;
  leave_modes();
  int len = g_term.console_len;
  g_term.console_len = 0;
  write_all(STDOUT_FILENO, g_term.console.data(), std::size_t(len));
}

void restore_at_exit() {
  restore_for_exit();
}

// Termination and fatal errors: restore, then die of the same signal (the handler was
// reset to the default on entry).
void on_fatal_signal(int sig) {
  int saved_errno = errno;
  restore_for_exit();
  ::raise(sig);
  errno = saved_errno;
}

void on_resize(int) {
  int saved_errno = errno;
  g_term.resized = 1;
  wake();
  errno = saved_errno;
}

// Asked to stop (kill -TSTP; Ctrl-Z is a key here): give the terminal back first.
void on_stop(int) {
  int saved_errno = errno;
  if (g_term.active) leave_modes();
  ::raise(SIGSTOP);
  errno = saved_errno;
}

// Continued after a stop: take the terminal again and redraw everything.
void on_continue(int) {
  int saved_errno = errno;
  if (g_term.active) {
    enter_modes();
    g_term.resumed = 1;
    wake();
  }
  errno = saved_errno;
}

// SIGTERM, SIGHUP and SIGINT ask for a clean end of the run instead (stop_signals.h); these
// end the process at once, after the terminal is restored.
constexpr std::array<int, 6> FATAL_SIGNALS = {SIGQUIT, SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL};
// Signals that a parent may have set to be ignored (background jobs); left so.
bool keeps_ignored(int sig) {
  return sig == SIGQUIT;
}

using SigAction = struct sigaction;

uint64_t monotonic_micros() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return uint64_t(ts.tv_sec) * 1'000'000 + uint64_t(ts.tv_nsec) / 1000;
}

std::string_view env(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string_view(v) : std::string_view();
}

class TerminalFrontEnd final : public FrontEnd {
 public:
  TerminalFrontEnd(ColorDepth depth, bool cursor_shapes) : writer_(depth, cursor_shapes) {}
  ~TerminalFrontEnd() override {
    stop();
    write_console();
  }

  bool start(std::string& error);

  void poll(Machine& m) override;
  WaitResult wait(Machine& m, std::optional<uint64_t> deadline_us, bool want_key) override;
  void present(Machine& m) override;
  void console_out(std::string_view text) override;
  void notice(std::string_view text) override;
  void close(Machine& m) override;
  bool stop_requested() const override { return *stop_request() != 0; }
  void speaker(Machine&, double hz) override { audio_.tone(hz); }

  void draw(Machine& m);

 private:
  // Waits up to `timeout_us` (0 only looks, -1 has no limit) for terminal input or a
  // signal, then delivers keys. True when the wait ran out.
  bool service(Machine& m, int64_t timeout_us);
  void read_input(Machine& m);
  void deliver(Machine& m, std::vector<uint16_t>& words);
  void handle_signal_flags();
  void query_size();
  void stop();
  void write_console();

  FrameWriter writer_;
  AudioOut audio_;  // opened by the first tone; no device means silence
  Frame frame_;
  ViewLayout view_;
  TerminalPicture picture_;
  // What frame_ shows in a graphics mode, so that an unchanged display is not drawn again.
  bool picture_in_frame_ = false;
  uint64_t picture_version_ = 0;
  int picture_cols_ = 0, picture_rows_ = 0;
  KeyDecoder decoder_;
  std::vector<uint16_t> words_;
  std::string out_;
  std::string console_;
  std::string notices_;
  int cols_ = 80, rows_ = 24;
  int wake_read_ = -1, wake_write_ = -1;
  uint64_t last_check_us_ = 0, last_frame_us_ = 0, last_byte_us_ = 0;
  bool frame_pending_ = false;
  bool input_gone_ = false;
  int empty_reads_ = 0;
  bool active_ = false;
  // The signal dispositions from before, put back when the terminal is given back.
  std::array<SigAction, FATAL_SIGNALS.size()> old_fatal_{};
  SigAction old_winch_{}, old_tstp_{}, old_cont_{};
};

bool TerminalFrontEnd::start(std::string& error) {
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    error = "standard input and output must both be a terminal for --tty";
    return false;
  }
  std::string_view term = env("TERM");
  if (term.empty() || term == "dumb") {
    error = "the terminal (TERM=" + std::string(term) + ") cannot position the cursor";
    return false;
  }
  if (g_term.active) {
    error = "the terminal is already in use by another run";
    return false;
  }
  if (::tcgetattr(STDIN_FILENO, &g_term.saved) != 0) {
    error = std::string("cannot read the terminal modes: ") + std::strerror(errno);
    return false;
  }
  int fds[2];
  if (::pipe2(fds, O_NONBLOCK | O_CLOEXEC) != 0) {
    error = std::string("cannot create a pipe: ") + std::strerror(errno);
    return false;
  }
  wake_read_ = fds[0];
  wake_write_ = fds[1];

  termios raw = g_term.saved;
  raw.c_iflag &= ~tcflag_t(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
  raw.c_oflag &= ~tcflag_t(OPOST);
  raw.c_lflag &= ~tcflag_t(ECHO | ECHONL | ICANON | IEXTEN);
  // Ctrl-C and Ctrl-Z are keys for the program; only the quit character (Ctrl-\) still
  // makes a signal, as a way out of a program that never looks at the keyboard.
  raw.c_lflag |= ISIG;
  raw.c_cc[VINTR] = _POSIX_VDISABLE;
  raw.c_cc[VSUSP] = _POSIX_VDISABLE;
#ifdef VDSUSP
  raw.c_cc[VDSUSP] = _POSIX_VDISABLE;
#endif
  raw.c_cflag &= ~tcflag_t(CSIZE | PARENB);
  raw.c_cflag |= CS8;
  raw.c_cc[VMIN] = 0;
  raw.c_cc[VTIME] = 0;
  g_term.raw = raw;
  g_term.cursor_shapes = !term.starts_with("linux");
  g_term.console_len = 0;
  g_term.resized = 0;
  g_term.resumed = 0;

  if (!g_term.exit_handler_registered) {
    std::atexit(restore_at_exit);
    g_term.exit_handler_registered = true;
  }

  SigAction sa{};
  sigemptyset(&sa.sa_mask);
  for (std::size_t i = 0; i < FATAL_SIGNALS.size(); ++i) {
    int sig = FATAL_SIGNALS[i];
    ::sigaction(sig, nullptr, &old_fatal_[i]);
    if (keeps_ignored(sig) && old_fatal_[i].sa_handler == SIG_IGN) continue;
    sa.sa_handler = on_fatal_signal;
    sa.sa_flags = SA_RESETHAND;
    ::sigaction(sig, &sa, nullptr);
  }
  sa.sa_flags = SA_RESTART;
  sa.sa_handler = on_resize;
  ::sigaction(SIGWINCH, &sa, &old_winch_);
  sa.sa_handler = on_stop;
  ::sigaction(SIGTSTP, &sa, &old_tstp_);
  sa.sa_handler = on_continue;
  ::sigaction(SIGCONT, &sa, &old_cont_);

  g_term.wake_fd = wake_write_;
  set_stop_wake_fd(wake_write_);
  set_stop_last_resort(restore_for_exit);
  g_term.active = 1;
  active_ = true;
  ::tcsetattr(STDIN_FILENO, TCSADRAIN, &g_term.raw);
  write_all(STDOUT_FILENO, ENTER_SCREEN);
  query_size();
  writer_.invalidate();
  return true;
}

void TerminalFrontEnd::stop() {
  audio_.close();
  if (!active_) return;
  // No signal may restore the terminal halfway through this.
  sigset_t all, old;
  sigfillset(&all);
  ::sigprocmask(SIG_BLOCK, &all, &old);
  g_term.active = 0;
  g_term.wake_fd = -1;
  set_stop_wake_fd(-1);
  set_stop_last_resort(nullptr);
  leave_modes();
  for (std::size_t i = 0; i < FATAL_SIGNALS.size(); ++i) {
    ::sigaction(FATAL_SIGNALS[i], &old_fatal_[i], nullptr);
  }
  ::sigaction(SIGWINCH, &old_winch_, nullptr);
  ::sigaction(SIGTSTP, &old_tstp_, nullptr);
  ::sigaction(SIGCONT, &old_cont_, nullptr);
  g_term.console_len = 0;  // written by write_console() from the full copy
  ::sigprocmask(SIG_SETMASK, &old, nullptr);
  ::close(wake_read_);
  ::close(wake_write_);
  wake_read_ = wake_write_ = -1;
  active_ = false;
}

void TerminalFrontEnd::write_console() {
  if (!console_.empty()) {
    std::fwrite(console_.data(), 1, console_.size(), stdout);
    std::fflush(stdout);
    console_.clear();
  }
  if (!notices_.empty()) {
    std::fwrite(notices_.data(), 1, notices_.size(), stderr);
    notices_.clear();
  }
}

void TerminalFrontEnd::notice(std::string_view text) {
  if (!active_) {
    FrontEnd::notice(text);
    return;
  }
  // Held until the terminal is given back, like the lesson's standard output.
  notices_.append(text).append("\n");
}

void TerminalFrontEnd::query_size() {
  winsize ws{};
  if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0) {
    cols_ = ws.ws_col;
    rows_ = ws.ws_row;
  }
}

void TerminalFrontEnd::handle_signal_flags() {
  if (g_term.resized) {
    g_term.resized = 0;
    query_size();
    writer_.invalidate();
    frame_pending_ = true;
  }
  if (g_term.resumed) {
    g_term.resumed = 0;
    query_size();
    writer_.invalidate();
    frame_pending_ = true;
  }
}

void TerminalFrontEnd::deliver(Machine& m, std::vector<uint16_t>& words) {
  for (uint16_t w : words) {
    if (m.keyboard().push(w)) continue;
    if ((w & 0xFF) == 3) {
      // Ctrl-C with the buffer full: like Ctrl-Break, it empties the buffer, so that a
      // program that never reads keys can still be stopped.
      m.keyboard().clear();
      m.keyboard().push(w);
    } else {
      write_all(STDOUT_FILENO, "\a");  // the PC beeps when its buffer is full
    }
  }
  words.clear();
}

void TerminalFrontEnd::read_input(Machine& m) {
  std::array<uint8_t, 512> buf;
  ssize_t n = ::read(STDIN_FILENO, buf.data(), buf.size());
  if (n > 0) {
    uint64_t now = monotonic_micros();
    if (decoder_.holding() && now - last_byte_us_ >= ESCAPE_TIMEOUT_MICROS) {
      // What was held before a pause is complete (a lone ESC is the Escape key).
      decoder_.drain(words_, true);
    }
    decoder_.feed(std::span(buf.data(), std::size_t(n)));
    last_byte_us_ = now;
    decoder_.drain(words_, false);
    deliver(m, words_);
    empty_reads_ = 0;
  } else if (n == 0) {
    // Ready but nothing to read, again and again: the terminal hung up.
    if (++empty_reads_ >= 3) input_gone_ = true;
  } else if (errno != EINTR && errno != EAGAIN) {
    input_gone_ = true;
  }
}

bool TerminalFrontEnd::service(Machine& m, int64_t timeout_us) {
  std::array<pollfd, 2> fds{
      {{input_gone_ ? -1 : STDIN_FILENO, POLLIN, 0}, {wake_read_, POLLIN, 0}}};
  timespec ts{};
  timespec* limit = nullptr;
  if (timeout_us >= 0) {
    ts.tv_sec = time_t(timeout_us / 1'000'000);
    ts.tv_nsec = long(timeout_us % 1'000'000) * 1000;
    limit = &ts;
  }
  int r = ::ppoll(fds.data(), fds.size(), limit, nullptr);
  if (r > 0) {
    if (fds[1].revents) {
      std::array<char, 64> drain;
      while (::read(wake_read_, drain.data(), drain.size()) > 0) {
      }
    }
    if (fds[0].revents & POLLIN) read_input(m);
    if (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) input_gone_ = true;
  }
  handle_signal_flags();
  if (decoder_.holding() && monotonic_micros() - last_byte_us_ >= ESCAPE_TIMEOUT_MICROS) {
    decoder_.drain(words_, true);
    deliver(m, words_);
  }
  return r == 0;
}

void TerminalFrontEnd::poll(Machine& m) {
  // Called for every keyboard check, so mostly just a clock read (no system call).
  uint64_t now = monotonic_micros();
  if (now - last_check_us_ < INPUT_CHECK_MICROS) return;
  last_check_us_ = now;
  if (!active_) return;
  service(m, 0);
  // A program busy without waiting still shows its progress.
  if (now - last_frame_us_ >= FRAME_MICROS) draw(m);
}

void TerminalFrontEnd::present(Machine& m) {
  if (!active_) return;
  frame_pending_ = true;
  if (monotonic_micros() - last_frame_us_ >= FRAME_MICROS) draw(m);
}

void TerminalFrontEnd::draw(Machine& m) {
  if (!active_) return;
  handle_signal_flags();
  if (m.video().is_text()) {
    build_frame(m, cols_, rows_, view_, frame_);
    picture_in_frame_ = false;
  } else if (!picture_in_frame_ || picture_version_ != m.video().version() ||
             picture_cols_ != cols_ || picture_rows_ != rows_) {
    picture_.build(m, cols_, rows_, frame_);
    picture_in_frame_ = true;
    picture_version_ = m.video().version();
    picture_cols_ = cols_;
    picture_rows_ = rows_;
  }
  out_.clear();
  writer_.write(frame_, out_);
  write_all(STDOUT_FILENO, out_);
  last_frame_us_ = monotonic_micros();
  frame_pending_ = false;
}

WaitResult TerminalFrontEnd::wait(Machine& m, std::optional<uint64_t> deadline_us, bool want_key) {
  if (!active_) {
    // The terminal is given back already: nothing more can be typed.
    if (!deadline_us) return WaitResult::NoMoreKeys;
    m.clock().advance_to(*deadline_us);
    return WaitResult::Deadline;
  }
  for (;;) {
    service(m, 0);
    if (m.keyboard().peek()) return WaitResult::Key;
    uint64_t now = m.clock().now_micros();
    if (deadline_us && now >= *deadline_us) return WaitResult::Deadline;
    uint64_t real_now = monotonic_micros();
    // Before waiting for a key the screen is always up to date; otherwise frames keep to
    // the frame rate.
    if (frame_pending_ && (!deadline_us || want_key || real_now - last_frame_us_ >= FRAME_MICROS)) {
      draw(m);
      real_now = monotonic_micros();
    }
    if (input_gone_ && !deadline_us) return WaitResult::NoMoreKeys;

    int64_t timeout = -1;
    auto limit = [&timeout](int64_t us) {
      us = std::max<int64_t>(us, 0);
      if (timeout < 0 || us < timeout) timeout = us;
    };
    if (deadline_us) limit(int64_t(*deadline_us - now));
    if (decoder_.holding())
      limit(int64_t(last_byte_us_ + ESCAPE_TIMEOUT_MICROS) - int64_t(real_now));
    if (frame_pending_) limit(int64_t(last_frame_us_ + FRAME_MICROS) - int64_t(real_now));
    bool deadline_timer = deadline_us && timeout == int64_t(*deadline_us - now);

    bool ran_out = service(m, timeout);
    if (stop_requested()) return WaitResult::Stop;  // the run ends cleanly
    m.clock().advance_after_wait(now, monotonic_micros() - real_now, deadline_us,
                                 ran_out && deadline_timer);
  }
}

void TerminalFrontEnd::console_out(std::string_view text) {
  if (!active_) {
    FrontEnd::console_out(text);
    return;
  }
  // Held until the terminal is given back, so that it does not land in the middle of the
  // screen; the signal path writes the copy in g_term.
  console_.append(text);
  int len = g_term.console_len;
  std::size_t room = g_term.console.size() - std::size_t(len);
  std::size_t n = std::min(room, text.size());
  std::memcpy(g_term.console.data() + len, text.data(), n);
  g_term.console_len = len + int(n);
}

void TerminalFrontEnd::close(Machine& m) {
  stop();
  // The lesson's last screen stays readable once the terminal is given back, as it did on
  // the PC's own screen: its text, without the blank rows at the bottom.
  std::string last = screen_dump_text(m);
  while (last.size() >= 2 && last[last.size() - 1] == '\n' && last[last.size() - 2] == '\n') {
    last.pop_back();
  }
  if (last != "\n") std::fwrite(last.data(), 1, last.size(), stdout);
  write_console();
}

}  // namespace

std::unique_ptr<FrontEnd> make_terminal_front_end(Machine& m, std::string& error) {
  ColorDepth depth = detect_color_depth(env("QZ_COLORS"), env("COLORTERM"), env("TERM"));
  auto host = std::make_unique<TerminalFrontEnd>(depth, !env("TERM").starts_with("linux"));
  if (!host->start(error)) return nullptr;
  host->draw(m);
  return host;
}

}  // namespace qz

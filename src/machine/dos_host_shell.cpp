// Commands the emulated DOS does not know, run by the host's shell when the user allowed
// it (qz --shell): /bin/sh -c with the command text as it is, standard input empty, and
// standard output and error typed onto the screen as they arrive. The run waits for the
// command without spinning, and the virtual clock follows real time meanwhile, so that
// timed keys fall due. A stop asked for from outside ends the command and then the run;
// Ctrl-C typed meanwhile ends the command alone.
//
// No process of a command outlives it, nor qz. Between qz and the shell stands a keeper:
// a copy of qz made by fork, which leads the command's process group, adopts every
// process of the command that loses its parent (a child subreaper), and watches a pipe
// whose only writer is qz. When the shell ends, when qz closes the pipe, or when qz dies
// in any way (the kernel closes it then), the keeper sends SIGTERM to the group and to its
// children, and SIGKILL to whatever is left after a short grace, its children one by one
// until it has none. As DOS ran no program in the background, what the shell left running
// when it ended is ended the same way. The shell itself dies with the keeper
// (PR_SET_PDEATHSIG). Only what leaves both the group and the keeper's line of descent
// escapes, which a command can do only on purpose (a new session whose parent outlives
// everything else of the command).
#ifndef __EMSCRIPTEN__  // the browser has no processes: dos_host_shell_absent.cpp

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <ctime>
#include <string>

#include "machine/bios_keyboard.h"
#include "machine/cp437.h"
#include "machine/dos_command_interpreter.h"
#include "machine/dos_commands.h"
#include "machine/dos_files.h"
#include "machine/dos_names.h"
#include "machine/front_end.h"
#include "machine/machine.h"

extern char** environ;

namespace qz {
namespace {

constexpr int POLL_MILLIS = 50;
constexpr int GRACE_MILLIS = 300;          // how long a command's processes get to end on SIGTERM
constexpr int KEEPER_MARGIN_MILLIS = 700;  // beyond the grace, before qz ends it all itself
constexpr std::size_t MAX_DRAIN = 1 << 16;

// Turns the shell's UTF-8 output into code page 437 for the screen; a line feed becomes
// CR LF. Bytes that are no UTF-8 are shown as they are.
class ScreenDecoder {
 public:
  explicit ScreenDecoder(Machine& m) : m_(m) {}

  void feed(const uint8_t* data, std::size_t n) {
    pending_.append(reinterpret_cast<const char*>(data), n);
    std::size_t i = 0;
    while (i < pending_.size()) {
      const uint8_t lead = uint8_t(pending_[i]);
      const std::size_t length = lead < 0x80             ? 1
                                 : (lead & 0xE0) == 0xC0 ? 2
                                 : (lead & 0xF0) == 0xE0 ? 3
                                 : (lead & 0xF8) == 0xF0 ? 4
                                                         : 0;
      if (length == 0 || !continuation_ok(i, length)) {
        show(lead);
        ++i;
        continue;
      }
      if (i + length > pending_.size()) break;  // the rest comes with the next read
      char32_t c = length == 1 ? lead : lead & (0x7F >> length);
      for (std::size_t k = 1; k < length; ++k) c = (c << 6) | (uint8_t(pending_[i + k]) & 0x3F);
      if (length == 1) {
        show(uint8_t(c));
      } else {
        const int code = unicode_to_cp437(c);
        show(code < 0 ? uint8_t('?') : uint8_t(code));
      }
      i += length;
    }
    pending_.erase(0, i);
  }

  void finish() {
    for (char c : pending_) show(uint8_t(c));
    pending_.clear();
  }

 private:
  // The bytes after a lead byte that are here are continuation bytes.
  bool continuation_ok(std::size_t at, std::size_t length) const {
    for (std::size_t k = 1; k < length && at + k < pending_.size(); ++k) {
      if ((uint8_t(pending_[at + k]) & 0xC0) != 0x80) return false;
    }
    return true;
  }
  void show(uint8_t c) {
    if (c == '\n') m_.dos_files().display_out(13);
    m_.dos_files().display_out(c);
  }

  Machine& m_;
  std::string pending_;
};

void sleep_millis(int ms) {
  timespec ts{0, long(ms) * 1'000'000};
  nanosleep(&ts, nullptr);
}

uint64_t monotonic_millis() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return uint64_t(ts.tv_sec) * 1000 + uint64_t(ts.tv_nsec) / 1'000'000;
}

uint64_t monotonic_micros() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return uint64_t(ts.tv_sec) * 1'000'000 + uint64_t(ts.tv_nsec) / 1000;
}

// --- the keeper --------------------------------------------------------------------------
// It runs in a child of a process that may have threads, and never calls exec: everything
// here is a plain system call (async-signal-safe), and nothing is allocated.

// What the keeper needs, all made ready before the fork.
struct KeeperPlan {
  int life_fd;       // read end of the pipe only qz writes to: hung up when qz lets go
  int output_fd;     // write end of the pipe whose other end qz shows on the screen
  int directory_fd;  // the directory the command runs in
  char* const* argv;
  char* const* envp;
};

void on_child_signal(int) {}

// Closes every descriptor from `from` on but those in `keep` (sorted, none below `from`).
void close_all_but(int from, const int* keep, int count) {
  for (int i = 0; i <= count; ++i) {
    const unsigned last = i < count ? unsigned(keep[i]) - 1 : ~0u;
    if (i < count && keep[i] < from) continue;
    if (unsigned(from) <= last && ::close_range(unsigned(from), last, 0) != 0) {
      for (unsigned fd = unsigned(from); fd <= last && fd < 4096; ++fd) ::close(int(fd));
    }
    if (i < count) from = keep[i] + 1;
  }
}

// Sends `sig` to every child of the keeper (those it made and those it adopted); false
// when the kernel cannot list them.
bool signal_children(int sig) {
  const int fd = ::open("/proc/thread-self/children", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char list[4096];
  std::size_t size = 0;
  for (;;) {
    const long n = ::read(fd, list + size, sizeof list - size);
    if (n <= 0) break;
    size += std::size_t(n);
    if (size == sizeof list) break;  // the rest on the next round
  }
  ::close(fd);
  pid_t child = 0;
  for (std::size_t i = 0; i <= size; ++i) {
    if (i < size && list[i] >= '0' && list[i] <= '9') {
      child = child * 10 + (list[i] - '0');
    } else if (child > 0) {
      ::kill(child, sig);
      ::kill(child, SIGCONT);  // a stopped process takes SIGTERM only when it runs again
      child = 0;
    }
  }
  return true;
}

// The shell, in the keeper's child.
[[noreturn]] void exec_shell(const KeeperPlan& plan, pid_t keeper) {
  // Dies with the keeper; should the keeper be gone already, it is not started at all.
  if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != keeper) ::_exit(127);
  if (::fchdir(plan.directory_fd) != 0) ::_exit(127);
  // The signals qz ignores or handles, and the keeper blocks, are the command's as usual.
  struct sigaction defaults {};
  defaults.sa_handler = SIG_DFL;
  sigemptyset(&defaults.sa_mask);
  for (int sig = 1; sig < NSIG; ++sig) {
    if (sig != SIGKILL && sig != SIGSTOP) ::sigaction(sig, &defaults, nullptr);
  }
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  ::execve("/bin/sh", plan.argv, plan.envp);
  ::_exit(127);
}

[[noreturn]] void run_keeper(const KeeperPlan& plan) {
  // Only SIGCHLD comes through, and only while waiting; qz's handlers never run here.
  sigset_t all, waiting;
  sigfillset(&all);
  ::sigprocmask(SIG_SETMASK, &all, nullptr);
  sigfillset(&waiting);
  sigdelset(&waiting, SIGCHLD);
  struct sigaction on_child {};
  on_child.sa_handler = on_child_signal;
  sigemptyset(&on_child.sa_mask);
  on_child.sa_flags = SA_NOCLDSTOP;
  ::sigaction(SIGCHLD, &on_child, nullptr);
  ::setpgid(0, 0);  // as qz does for it, whichever comes first
  ::prctl(PR_SET_CHILD_SUBREAPER, 1);
  ::prctl(PR_SET_NAME, "qz-command");

  // Descriptors: 0 empty input, 1 and 2 the output pipe, the life pipe and the directory
  // (closed on exec); nothing else of qz's.
  const int null_fd = ::open("/dev/null", O_RDWR);
  const int output = ::fcntl(plan.output_fd, F_DUPFD, 3);
  const int life = ::fcntl(plan.life_fd, F_DUPFD_CLOEXEC, 3);
  const int directory = ::fcntl(plan.directory_fd, F_DUPFD_CLOEXEC, 3);
  if (null_fd < 0 || output < 0 || life < 0 || directory < 0) ::_exit(127);
  if (::dup2(null_fd, 0) < 0 || ::dup2(output, 1) < 0 || ::dup2(output, 2) < 0) ::_exit(127);
  int keep[2] = {std::min(life, directory), std::max(life, directory)};
  close_all_but(3, keep, 2);

  const pid_t self = ::getpid();
  KeeperPlan mine = plan;
  mine.directory_fd = directory;
  const pid_t shell = ::fork();
  if (shell == 0) exec_shell(mine, self);
  // From here the keeper writes nowhere and reads nothing but the life pipe.
  ::dup2(0, 1);
  ::dup2(0, 2);
  ::close(directory);
  if (shell < 0) ::_exit(127);

  int status = 0;
  bool shell_done = false;
  bool qz_here = true;
  bool ending = false;
  uint64_t deadline = 0;
  for (;;) {
    // Collect what ended; with no child left the command is over.
    for (;;) {
      int st = 0;
      const pid_t ended = ::waitpid(-1, &st, WNOHANG);
      if (ended > 0) {
        if (ended == shell) {
          shell_done = true;
          status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
        }
        continue;
      }
      if (ended < 0 && errno == ECHILD) ::_exit(status);
      if (ended < 0 && errno == EINTR) continue;
      break;
    }
    if (!ending && (shell_done || !qz_here)) {
      // The keeper blocks SIGTERM, so the group's signal does not end it.
      ending = true;
      deadline = monotonic_millis() + GRACE_MILLIS;
      ::kill(-self, SIGTERM);
      ::kill(-self, SIGCONT);
      signal_children(SIGTERM);
    }
    if (ending && monotonic_millis() >= deadline) {
      // Children killed one by one: theirs come to the keeper and are killed next round.
      if (!signal_children(SIGKILL)) ::kill(-self, SIGKILL);  // the keeper with them
      int st = 0;
      ::waitpid(-1, &st, 0);
      continue;
    }
    pollfd p{qz_here ? life : -1, POLLIN, 0};
    timespec limit{};
    timespec* timeout = nullptr;
    if (ending) {
      const uint64_t left = deadline - std::min(deadline, monotonic_millis());
      limit = {time_t(left / 1000), long(left % 1000) * 1'000'000};
      timeout = &limit;
    }
    // qz never writes: readiness is its end. SIGCHLD wakes the wait.
    if (::ppoll(&p, 1, timeout, &waiting) > 0 && p.revents != 0) qz_here = false;
  }
}

// --- qz's side -------------------------------------------------------------------------

// A command running through the keeper. Ended, with every process of it, whichever way
// the function running it is left.
class HostCommand {
 public:
  HostCommand() = default;
  HostCommand(const HostCommand&) = delete;
  HostCommand& operator=(const HostCommand&) = delete;
  ~HostCommand() { end(); }

  // False when it cannot start.
  bool start(const std::string& command, const std::string& directory) {
    const int directory_fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (directory_fd < 0 || ::access("/bin/sh", X_OK) != 0) {
      if (directory_fd >= 0) ::close(directory_fd);
      return false;
    }
    // Children that end are collected here, not by the system, so that a command's
    // process group keeps its number until it is ended.
    struct sigaction child {};
    if (::sigaction(SIGCHLD, nullptr, &child) == 0 && child.sa_handler == SIG_IGN) {
      ::signal(SIGCHLD, SIG_DFL);
    }
    int output[2], life[2];
    if (::pipe2(output, O_CLOEXEC) != 0) {
      ::close(directory_fd);
      return false;
    }
    if (::pipe2(life, O_CLOEXEC) != 0) {
      ::close(output[0]);
      ::close(output[1]);
      ::close(directory_fd);
      return false;
    }
    char* argv[] = {const_cast<char*>("sh"), const_cast<char*>("-c"),
                    const_cast<char*>(command.c_str()), nullptr};
    const KeeperPlan plan{life[0], output[1], directory_fd, argv, environ};
    const pid_t keeper = ::fork();
    if (keeper == 0) run_keeper(plan);
    ::close(life[0]);
    ::close(output[1]);
    ::close(directory_fd);
    if (keeper < 0) {
      ::close(life[1]);
      ::close(output[0]);
      return false;
    }
    ::setpgid(keeper, keeper);  // as the keeper does itself, whichever comes first
    keeper_ = keeper;
    life_ = life[1];
    output_ = output[0];
    exit_fd_ = int(::syscall(SYS_pidfd_open, keeper, 0));  // -1 where the kernel has none
    return true;
  }

  int output() const { return output_; }
  int exit_fd() const { return exit_fd_; }

  // The keeper has ended: the command and everything it started are over. (The keeper
  // stays a zombie until `end`, so that its number still names the group.)
  bool ended() {
    if (collected_) return true;
    siginfo_t info{};
    if (::waitid(P_PID, id_t(keeper_), &info, WEXITED | WNOHANG | WNOWAIT) != 0) {
      collected_ = errno == ECHILD;  // by the system: SIGCHLD was ignored after all
      return collected_;
    }
    return info.si_pid == keeper_;
  }

  // The rest of the output is of no use now: writers get EPIPE and end sooner.
  void close_output() {
    if (output_ >= 0) ::close(output_);
    output_ = -1;
  }

  // Ends the command (at once if it has ended) and collects the keeper.
  void end() {
    if (keeper_ < 0) return;
    if (life_ >= 0) ::close(life_);
    life_ = -1;
    const uint64_t give_up = monotonic_millis() + GRACE_MILLIS + KEEPER_MARGIN_MILLIS;
    while (!ended() && monotonic_millis() < give_up) {
      pollfd p{exit_fd_, POLLIN, 0};
      if (exit_fd_ < 0 || ::poll(&p, 1, 10) < 0) sleep_millis(10);
    }
    if (!collected_) {
      // Whatever is left in the group, should the keeper have failed; the keeper is not
      // collected before, so its number names nothing else.
      ::kill(-keeper_, SIGKILL);
      ::kill(keeper_, SIGKILL);
      while (::waitpid(keeper_, nullptr, 0) < 0 && errno == EINTR) {
      }
    }
    keeper_ = -1;
    close_output();
    if (exit_fd_ >= 0) ::close(exit_fd_);
    exit_fd_ = -1;
  }

 private:
  pid_t keeper_ = -1;
  bool collected_ = false;
  int life_ = -1;
  int output_ = -1;
  int exit_fd_ = -1;
};

}  // namespace

void DosCommandInterpreter::run_host_shell(std::string_view command) {
  DosNames& names = m_.names();
  Clock& clock = m_.clock();
  BiosKeyboard& keyboard = m_.keyboard();
  FrontEnd* const fe = m_.front_end();
  HostCommand host;
  if (!host.start(std::string(command),
                  names.host_path(names.current_directory(names.current_drive())))) {
    CommandOutput(m_, -1).line(BAD_COMMAND);
    return;
  }

  ScreenDecoder screen(m_);
  bool open = true;
  uint8_t buffer[4096];
  const uint64_t clock_from = clock.now_micros();
  const uint64_t real_from = monotonic_micros();
  for (;;) {
    // A virtual clock follows real time while the command runs, so that timed keys fall
    // due (the real clock moves by itself).
    clock.advance_to(clock_from + (monotonic_micros() - real_from));
    if (fe) {
      if (fe->stop_requested()) {
        host.close_output();
        host.end();
        m_.dos_exit();
      }
      if (m_.front_end_polls()) fe->poll(m_);
    }
    // Ctrl-C typed meanwhile breaks the command, as DOS breaks a program; the run goes on.
    if (keyboard.key_waiting() && (*keyboard.peek() & 0xFF) == 3) {
      keyboard.read();
      host.close_output();
      host.end();
      screen.finish();
      for (uint8_t c : {'^', 'C', '\r', '\n'}) m_.dos_files().display_out(c);
      return;
    }
    if (host.ended()) break;
    // Output, or the keeper's end, or the next look at the keys and the clock.
    pollfd p[2] = {{open ? host.output() : -1, POLLIN, 0}, {host.exit_fd(), POLLIN, 0}};
    if (::poll(p, 2, POLL_MILLIS) <= 0 || !(p[0].revents & (POLLIN | POLLHUP | POLLERR))) {
      continue;  // nothing to read yet, or a signal
    }
    const long n = ::read(host.output(), buffer, sizeof buffer);
    if (n > 0) {
      screen.feed(buffer, std::size_t(n));
      if (fe) fe->present(m_);
    } else if (n == 0 || errno != EINTR) {
      open = false;
    }
  }
  // Everything of the command has ended: what is still in the pipe is shown (a bounded
  // amount).
  for (std::size_t drained = 0; open && drained < MAX_DRAIN;) {
    pollfd p{host.output(), POLLIN, 0};
    if (::poll(&p, 1, 0) <= 0) break;
    const long n = ::read(host.output(), buffer, sizeof buffer);
    if (n <= 0) break;
    screen.feed(buffer, std::size_t(n));
    drained += std::size_t(n);
  }
  screen.finish();
  host.end();
  if (fe) fe->present(m_);
}

}  // namespace qz

#endif  // __EMSCRIPTEN__

// Commands the emulated DOS does not know, run by the host's shell when the user allowed
// it (qz --shell): /bin/sh -c with the command text as it is, standard input empty, and
// standard output and error typed onto the screen as they arrive. The run waits for the
// shell without spinning; a stop asked for from outside ends the command (its whole process
// group) and then the run, and Ctrl-C typed meanwhile ends the command alone. What the
// shell left running in the background when it ended is ended too, as no DOS program
// outlives its command.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <string>

#include "machine/cp437.h"
#include "machine/dos_commands.h"
#include "machine/front_end.h"
#include "machine/machine.h"

extern char** environ;

namespace qz {
namespace {

constexpr int POLL_MILLIS = 50;
constexpr int GRACE_MILLIS = 500;  // how long a stopped command may take to end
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
    if (c == '\n') m_.dos_display_out(13);
    m_.dos_display_out(c);
  }

  Machine& m_;
  std::string pending_;
};

void sleep_millis(int ms) {
  timespec ts{0, long(ms) * 1'000'000};
  nanosleep(&ts, nullptr);
}

// Ends what is left of the command's process group and collects the shell.
void end_group(pid_t pid, bool shell_exited) {
  ::kill(-pid, SIGTERM);
  if (!shell_exited) {
    for (int waited = 0; waited < GRACE_MILLIS; waited += 10) {
      if (::waitpid(pid, nullptr, WNOHANG) == pid) return;
      sleep_millis(10);
    }
    ::kill(-pid, SIGKILL);
  }
  while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
  }
}

// The shell has ended (it stays a zombie, so that its process group can still be named).
bool shell_exited(pid_t pid) {
  siginfo_t info{};
  return ::waitid(P_PID, id_t(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid;
}

}  // namespace

void Machine::run_host_shell(std::string_view command) {
  int pipe_fds[2];
  if (::pipe2(pipe_fds, O_CLOEXEC) != 0) {
    CommandOutput(*this, -1).line(BAD_COMMAND);
    return;
  }
  const std::string text(command);
  const std::string directory = names_.host_path(names_.current_directory(names_.current_drive()));

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 1);
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 2);
  posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults, none;
  sigemptyset(&defaults);
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGTSTP}) sigaddset(&defaults, sig);
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setpgroup(&attributes, 0);  // its own group, so that all of it can be ended
  posix_spawnattr_setflags(&attributes,
                           POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETPGROUP);
  char* argv[] = {const_cast<char*>("sh"), const_cast<char*>("-c"), const_cast<char*>(text.c_str()),
                  nullptr};
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, "/bin/sh", &actions, &attributes, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  ::close(pipe_fds[1]);
  if (spawned != 0) {
    ::close(pipe_fds[0]);
    CommandOutput(*this, -1).line(BAD_COMMAND);
    return;
  }

  ScreenDecoder screen(*this);
  bool open = true;
  uint8_t buffer[4096];
  for (;;) {
    if (front_end_) {
      if (front_end_->stop_requested()) {
        ::close(pipe_fds[0]);
        end_group(pid, false);
        dos_exit();
      }
      if (front_end_polls_) front_end_->poll(*this);
    }
    // Ctrl-C typed meanwhile breaks the command, as DOS breaks a program; the run goes on.
    if (key_waiting() && (*keyboard_peek() & 0xFF) == 3) {
      keyboard_read();
      ::close(pipe_fds[0]);
      end_group(pid, false);
      screen.finish();
      for (uint8_t c : {'^', 'C', '\r', '\n'}) dos_display_out(c);
      return;
    }
    if (shell_exited(pid)) break;
    if (!open) {
      sleep_millis(POLL_MILLIS);
      continue;
    }
    pollfd p{pipe_fds[0], POLLIN, 0};
    if (::poll(&p, 1, POLL_MILLIS) <= 0) continue;  // nothing yet, or a signal
    const long n = ::read(pipe_fds[0], buffer, sizeof buffer);
    if (n > 0) {
      screen.feed(buffer, std::size_t(n));
      if (front_end_) front_end_->present(*this);
    } else if (n == 0 || errno != EINTR) {
      open = false;
    }
  }
  // The shell has ended: what it left running ends too, and what is still in the pipe is
  // shown (a bounded amount, should something keep writing).
  end_group(pid, true);
  for (std::size_t drained = 0; open && drained < MAX_DRAIN;) {
    pollfd p{pipe_fds[0], POLLIN, 0};
    if (::poll(&p, 1, 0) <= 0) break;
    const long n = ::read(pipe_fds[0], buffer, sizeof buffer);
    if (n <= 0) break;
    screen.feed(buffer, std::size_t(n));
    drained += std::size_t(n);
  }
  screen.finish();
  ::close(pipe_fds[0]);
  if (front_end_) front_end_->present(*this);
}

}  // namespace qz

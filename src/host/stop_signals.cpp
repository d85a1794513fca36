#include "host/stop_signals.h"

#include <unistd.h>

#include <cerrno>
#include <initializer_list>

namespace qz {
namespace {

// Signal handlers can reach nothing else: these are the only process-wide variables.
volatile std::sig_atomic_t g_stop = 0;
volatile std::sig_atomic_t g_wake_fd = -1;
void (*volatile g_last_resort)() = nullptr;

void on_stop_signal(int sig) {
  int saved_errno = errno;
  if (g_stop) {
    if (g_last_resort) g_last_resort();
    std::signal(sig, SIG_DFL);
    std::raise(sig);
  }
  g_stop = 1;
  int fd = g_wake_fd;
  if (fd >= 0) {
    char b = 1;
    [[maybe_unused]] ssize_t n = ::write(fd, &b, 1);
  }
  errno = saved_errno;
}

}  // namespace

void install_stop_signals() {
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction old {};
    if (::sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
    struct sigaction act {};
    act.sa_handler = on_stop_signal;
    sigemptyset(&act.sa_mask);
    act.sa_flags = 0;  // no restart: a sleeping wait returns and sees the request
    ::sigaction(sig, &act, nullptr);
  }
}

const volatile std::sig_atomic_t* stop_request() {
  return &g_stop;
}

void set_stop_wake_fd(int fd) {
  g_wake_fd = fd;
}

void set_stop_last_resort(void (*restore)()) {
  g_last_resort = restore;
}

}  // namespace qz

#include "host/stop_signals.h"

#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace qz {
namespace {

constexpr int STOP_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP};

// Signal handlers can reach nothing else: these are the only process-wide variables.
volatile std::sig_atomic_t g_stop = 0;
volatile std::sig_atomic_t g_run_over = 0;
volatile std::sig_atomic_t g_wake_fd = -1;
void (*volatile g_last_resort)() = nullptr;
// When the first stop signal came (milliseconds of the monotonic clock).
std::atomic<int64_t> g_first_stop_ms{0};
static_assert(std::atomic<int64_t>::is_always_lock_free, "read in a signal handler");

// clock_gettime is async-signal-safe.
int64_t monotonic_millis() {
  timespec ts{};
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  return int64_t(ts.tv_sec) * 1000 + ts.tv_nsec / 1'000'000;
}

void on_stop_signal(int sig) {
  int saved_errno = errno;
  const int64_t now = monotonic_millis();
  if (g_stop) {
    // The run was asked to end long enough ago and still goes on: it ends now, unwritten.
    if (!g_run_over && now - g_first_stop_ms.load() >= STOP_GRACE_MILLIS) {
      if (g_last_resort) g_last_resort();
      std::signal(sig, SIG_DFL);
      std::raise(sig);
    }
  } else {
    g_first_stop_ms.store(now);
    g_stop = 1;
  }
  int fd = g_wake_fd;
  if (fd >= 0) {
    char b = 1;
    [[maybe_unused]] ssize_t n = ::write(fd, &b, 1);
  }
  errno = saved_errno;
}

}  // namespace

void install_stop_signals() {
  for (int sig : STOP_SIGNALS) {
    struct sigaction old {};
    if (::sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
    struct sigaction act {};
    act.sa_handler = on_stop_signal;
    // One handler at a time: a second stop signal waits until the first is noted.
    sigemptyset(&act.sa_mask);
    for (int other : STOP_SIGNALS) sigaddset(&act.sa_mask, other);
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

void stop_signals_run_over() {
  g_run_over = 1;
}

}  // namespace qz

// Stopping a run from outside: SIGINT, SIGTERM and SIGHUP ask the run to end cleanly at its
// next statement or wait, so the end-of-run outputs are written, open files are closed and
// the terminal is given back. A second such signal ends the process at once.
#pragma once

#include <csignal>

namespace qz {

// Installs the handlers (signals a parent set to be ignored stay ignored).
void install_stop_signals();
// The flag the handlers raise; the machine checks it at every statement and wait.
const volatile std::sig_atomic_t* stop_request();
// A descriptor written to when a stop is asked for, to wake a front end's sleep (-1: none).
void set_stop_wake_fd(int fd);
// Run (in the signal handler) before the process ends at a second signal; must be
// async-signal-safe.
void set_stop_last_resort(void (*restore)());

}  // namespace qz

// Stopping a run from outside: SIGINT, SIGTERM and SIGHUP ask the run to end cleanly at its
// next statement, wait or stop point, so the end-of-run outputs are written, open files are
// closed and the terminal is given back.
//
// A run ends within milliseconds of the request, so a further stop signal (a second Ctrl-C,
// a supervisor repeating its SIGTERM, the hang-up that follows a closed terminal) never ends
// the process while the run is ending or its outputs are being written: only one that comes
// STOP_GRACE_MILLIS or more after the first, while the run still goes on (a run that no
// longer answers), ends the process at once, after the last resort.
#pragma once

#include <csignal>
#include <cstdint>

namespace qz {

inline constexpr int64_t STOP_GRACE_MILLIS = 2000;

// Installs the handlers (signals a parent set to be ignored stay ignored).
void install_stop_signals();
// The flag the handlers raise; the machine checks it at every statement and wait.
const volatile std::sig_atomic_t* stop_request();
// A descriptor written to when a stop is asked for, to wake a front end's sleep (-1: none).
void set_stop_wake_fd(int fd);
// Run (in the signal handler) before the process ends at a repeated signal; must be
// async-signal-safe.
void set_stop_last_resort(void (*restore)());
// The run is over and its outputs are being written: stop signals no longer end the process.
void stop_signals_run_over();

}  // namespace qz

// The headless front end: the screen lives in memory only, keys come from a key script,
// and waits move the clock instead of sleeping when the clock is virtual.
#pragma once

#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "host/key_script.h"
#include "machine/front_end.h"

namespace qz {

struct HeadlessOptions {
  std::vector<ScriptKey> keys;
  // Raised from outside (a signal) to end the run at its next wait.
  const volatile std::sig_atomic_t* stop_flag = nullptr;
};

class HeadlessFrontEnd : public FrontEnd {
 public:
  HeadlessFrontEnd(Machine& m, HeadlessOptions options);

  void poll(Machine& m) override;
  WaitResult wait(Machine& m, std::optional<uint64_t> deadline_us, bool want_key) override;
  bool stop_requested() const override { return stop_flag_ && *stop_flag_; }

  // True once a run ended because the script ran out while the program waited for a key.
  bool script_ran_out() const { return ran_out_; }

 private:
  // When the next scripted key is due (for a timed key), or nothing.
  std::optional<uint64_t> next_due() const;
  void type_next(Machine& m, uint64_t now_us);
  // Sleeps (or moves the virtual clock) to `us`; false when a stop was asked for first.
  bool sleep_until(Machine& m, uint64_t us);

  std::vector<ScriptKey> keys_;
  std::size_t next_ = 0;
  uint64_t last_typed_us_ = 0;
  bool ran_out_ = false;
  const volatile std::sig_atomic_t* stop_flag_ = nullptr;
};

}  // namespace qz

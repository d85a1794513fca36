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

 protected:
  bool script_used_up() const { return next_ >= keys_.size(); }
  // Keys beyond the script (a front end that has another source of them): asked for when
  // the program wants a key, the buffer is empty and the script is used up. Typed: a key
  // is in the buffer. None: no key came before `deadline_us` (at once when the deadline is
  // now), or none ever will.
  enum class MoreKeys { Typed, None, Stop };
  virtual MoreKeys more_keys(Machine& /*m*/, std::optional<uint64_t> /*deadline_us*/) {
    return MoreKeys::None;
  }
  // The one-line note on standard error when the run ends for want of keys.
  virtual const char* ran_out_note() const {
    return "qz: the key script is used up while the program waits for a key; run ended";
  }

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

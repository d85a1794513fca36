// The headless front end: the screen lives in memory only, keys come from a key script,
// and waits move the clock instead of sleeping when the clock is virtual.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "host/host.h"
#include "host/key_script.h"

namespace qz {

struct HeadlessOptions {
  std::vector<ScriptKey> keys;
};

class HeadlessHost : public Host {
 public:
  HeadlessHost(Machine& m, HeadlessOptions options);

  void poll(Machine& m) override;
  WaitResult wait(Machine& m, std::optional<uint64_t> deadline_us, bool want_key) override;

  // True once a run ended because the script ran out while the program waited for a key.
  bool script_ran_out() const { return ran_out_; }

 private:
  // When the next scripted key is due (for a timed key), or nothing.
  std::optional<uint64_t> next_due() const;
  void type_next(Machine& m, uint64_t now_us);
  void sleep_until(Machine& m, uint64_t us);

  std::vector<ScriptKey> keys_;
  std::size_t next_ = 0;
  uint64_t last_typed_us_ = 0;
  bool ran_out_ = false;
};

}  // namespace qz

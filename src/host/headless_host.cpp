#include "host/headless_host.h"

#include <time.h>

#include "machine/machine.h"

namespace qz {

HeadlessHost::HeadlessHost(Machine& m, HeadlessOptions options)
    : keys_(std::move(options.keys)), last_typed_us_(m.clock().now_micros()) {}

std::optional<uint64_t> HeadlessHost::next_due() const {
  if (next_ >= keys_.size() || !keys_[next_].wait_ticks) return std::nullopt;
  return last_typed_us_ + ticks_to_micros(*keys_[next_].wait_ticks);
}

void HeadlessHost::type_next(Machine& m, uint64_t now_us) {
  // A full keyboard buffer drops the key, as the keyboard itself would.
  m.keyboard_push(keys_[next_].word);
  ++next_;
  last_typed_us_ = now_us;
  m.set_host_polls(next_due().has_value());
}

void HeadlessHost::poll(Machine& m) {
  // Timed keys are typed at their time, whatever the program is doing.
  while (auto due = next_due()) {
    if (m.clock().now_micros() < *due) break;
    type_next(m, *due);
  }
  // Between waits, only a timed key has to be looked after.
  m.set_host_polls(next_due().has_value());
}

void HeadlessHost::sleep_until(Machine& m, uint64_t us) {
  if (m.clock().is_virtual()) {
    m.clock().advance_to(us);
    return;
  }
  uint64_t now = m.clock().now_micros();
  if (us <= now) return;
  uint64_t delta = us - now;
  timespec ts{time_t(delta / 1'000'000), long(delta % 1'000'000) * 1000};
  // A signal cuts the sleep short; the machine then looks at why before waiting again.
  nanosleep(&ts, nullptr);
}

WaitResult HeadlessHost::wait(Machine& m, std::optional<uint64_t> deadline_us, bool want_key) {
  poll(m);
  if (m.keyboard_peek()) return WaitResult::Key;
  if (next_ < keys_.size()) {
    if (auto due = next_due()) {
      if (deadline_us && *deadline_us < *due) {
        sleep_until(m, *deadline_us);
        return WaitResult::Deadline;
      }
      sleep_until(m, *due);
      type_next(m, *due);
      return WaitResult::Key;
    }
    if (want_key) {
      type_next(m, m.clock().now_micros());
      return WaitResult::Key;
    }
  }
  if (deadline_us) {
    sleep_until(m, *deadline_us);
    return WaitResult::Deadline;
  }
  if (!ran_out_) {
    ran_out_ = true;
    std::fputs("qz: the key script is used up while the program waits for a key; run ended\n",
               stderr);
  }
  return WaitResult::NoMoreKeys;
}

}  // namespace qz

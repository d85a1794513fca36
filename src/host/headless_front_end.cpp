#include "host/headless_front_end.h"

#include <time.h>

#include "machine/bios_keyboard.h"
#include "machine/machine.h"

namespace qz {

HeadlessFrontEnd::HeadlessFrontEnd(Machine& m, HeadlessOptions options)
    : keys_(std::move(options.keys)),
      last_typed_us_(m.clock().now_micros()),
      stop_flag_(options.stop_flag) {}

std::optional<uint64_t> HeadlessFrontEnd::next_due() const {
  if (next_ >= keys_.size() || !keys_[next_].wait_ticks) return std::nullopt;
  return last_typed_us_ + ticks_to_micros(*keys_[next_].wait_ticks);
}

void HeadlessFrontEnd::type_next(Machine& m, uint64_t now_us) {
  // A full keyboard buffer drops the key, as the keyboard itself would.
  m.keyboard().push(keys_[next_].word);
  ++next_;
  last_typed_us_ = now_us;
  m.set_front_end_polls(next_due().has_value());
}

void HeadlessFrontEnd::poll(Machine& m) {
  // Timed keys are typed at their time, whatever the program is doing.
  while (auto due = next_due()) {
    if (m.clock().now_micros() < *due) break;
    type_next(m, *due);
  }
  // Between waits, only a timed key has to be looked after.
  m.set_front_end_polls(next_due().has_value());
}

bool HeadlessFrontEnd::sleep_until(Machine& m, uint64_t us) {
  if (m.clock().is_virtual()) {
    m.clock().advance_to(us);
    return true;
  }
  for (;;) {
    // A signal cuts the sleep short: a stop asked for ends the wait, anything else sleeps on.
    if (stop_requested()) return false;
    const uint64_t now = m.clock().now_micros();
    if (us <= now) return true;
    const uint64_t delta = us - now;
    timespec ts{time_t(delta / 1'000'000), long(delta % 1'000'000) * 1000};
    nanosleep(&ts, nullptr);
  }
}

WaitResult HeadlessFrontEnd::wait(Machine& m, std::optional<uint64_t> deadline_us, bool want_key) {
  poll(m);
  if (m.keyboard().peek()) return WaitResult::Key;
  if (next_ < keys_.size()) {
    if (auto due = next_due()) {
      if (deadline_us && *deadline_us < *due) {
        return sleep_until(m, *deadline_us) ? WaitResult::Deadline : WaitResult::Stop;
      }
      if (!sleep_until(m, *due)) return WaitResult::Stop;
      type_next(m, *due);
      return WaitResult::Key;
    }
    if (want_key) {
      type_next(m, m.clock().now_micros());
      return WaitResult::Key;
    }
  } else if (want_key) {
    switch (more_keys(m, deadline_us)) {
      case MoreKeys::Typed:
        return WaitResult::Key;
      case MoreKeys::Stop:
        return WaitResult::Stop;
      case MoreKeys::None:
        break;
    }
  }
  if (deadline_us) {
    return sleep_until(m, *deadline_us) ? WaitResult::Deadline : WaitResult::Stop;
  }
  if (!ran_out_) {
    ran_out_ = true;
    std::fprintf(stderr, "%s\n", ran_out_note());
  }
  return WaitResult::NoMoreKeys;
}

}  // namespace qz

// The 18.2 Hz time-of-day clock: the host's time of day, or a virtual clock that starts at
// 12:00:00 and moves only when the program waits and by a small step per statement, so
// that runs are repeatable.
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>

namespace qz {

enum class ClockMode { Real, Virtual };

inline constexpr uint64_t MICROS_PER_DAY = 86'400'000'000ull;
inline constexpr uint32_t TICKS_PER_DAY =
    0x1800B0;  // what the BIOS counts from midnight to midnight
inline constexpr uint64_t VIRTUAL_START_MICROS = 12ull * 3600 * 1'000'000;
inline constexpr uint64_t STATEMENT_STEP_MICROS = 10;

inline constexpr uint32_t micros_to_ticks(uint64_t us) {
  return uint32_t(us * TICKS_PER_DAY / MICROS_PER_DAY);
}
// The first moment at which the tick count reaches `ticks`.
inline constexpr uint64_t ticks_to_micros(uint64_t ticks) {
  return (ticks * MICROS_PER_DAY + TICKS_PER_DAY - 1) / TICKS_PER_DAY;
}

class Clock {
 public:
  explicit Clock(ClockMode mode);

  ClockMode mode() const { return mode_; }
  bool is_virtual() const { return mode_ == ClockMode::Virtual; }

  // Microseconds since the midnight the run started after; never goes back, so deadlines
  // past midnight are reached (the tick count still starts again at midnight).
  uint64_t now_micros() const;
  // The BIOS tick count since midnight.
  uint32_t ticks() const { return micros_to_ticks(now_micros() % MICROS_PER_DAY); }
  // Moves the virtual clock forward to `us` (never back); the real clock ignores it.
  void advance_to(uint64_t us) {
    if (is_virtual() && us > virtual_us_) virtual_us_ = us;
  }
  // After a front end really waited `waited_us` from the clock's `from_us`: the virtual
  // clock moves by the time waited, up to the deadline, and onto it exactly when the wait
  // for it ran out.
  void advance_after_wait(uint64_t from_us, uint64_t waited_us, std::optional<uint64_t> deadline_us,
                          bool deadline_ran_out) {
    uint64_t target = from_us + waited_us;
    if (deadline_us) target = deadline_ran_out ? *deadline_us : std::min(target, *deadline_us);
    advance_to(target);
  }
  // (The real clock ignores the virtual time it adds up.)
  void step_statement() { virtual_us_ += statement_step_; }
  void step_statements(uint64_t n) { virtual_us_ += n * statement_step_; }

 private:
  ClockMode mode_;
  uint64_t statement_step_ = mode_ == ClockMode::Virtual ? STATEMENT_STEP_MICROS : 0;
  uint64_t virtual_us_ = VIRTUAL_START_MICROS;
  mutable uint64_t real_last_us_ = 0;  // the real clock's last reading, with whole days added
};

}  // namespace qz

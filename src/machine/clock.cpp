#include "machine/clock.h"

#include <ctime>

namespace qz {

Clock::Clock(ClockMode mode) : mode_(mode) {}

uint64_t Clock::now_micros() const {
  if (is_virtual()) return virtual_us_;
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  std::tm local{};
  time_t secs = ts.tv_sec;
  localtime_r(&secs, &local);
  uint64_t day_secs = uint64_t(local.tm_hour) * 3600 + uint64_t(local.tm_min) * 60 + local.tm_sec;
  uint64_t day_us = day_secs * 1'000'000 + uint64_t(ts.tv_nsec) / 1000;
  uint64_t days = real_last_us_ / MICROS_PER_DAY;
  uint64_t now = days * MICROS_PER_DAY + day_us;
  if (now + MICROS_PER_DAY / 2 < real_last_us_) {
    now += MICROS_PER_DAY;  // the time of day started again: midnight passed
  } else if (now < real_last_us_) {
    now = real_last_us_;  // a small step back of the host clock: hold still
  }
  real_last_us_ = now;
  return now;
}

}  // namespace qz

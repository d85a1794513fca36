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
  return day_secs * 1'000'000 + uint64_t(ts.tv_nsec) / 1000;
}

}  // namespace qz

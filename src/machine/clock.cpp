#include "machine/clock.h"

#include <ctime>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>

// The browser's local time of day, in seconds, at `ms` milliseconds after 1970. The C
// library's localtime first works out the time zone's names from the browser's locale data,
// which costs milliseconds when a lesson starts.
EM_JS(int, qz_local_day_seconds, (double ms), {
  const d = new Date(ms);
  return d.getHours() * 3600 + d.getMinutes() * 60 + d.getSeconds();
});
#endif

namespace qz {

namespace {

// The seconds since local midnight at `secs` seconds after 1970.
uint64_t local_day_seconds(time_t secs) {
#ifdef __EMSCRIPTEN__
  return uint64_t(qz_local_day_seconds(double(secs) * 1000.0));
#else
  std::tm local{};
  localtime_r(&secs, &local);
  return uint64_t(local.tm_hour) * 3600 + uint64_t(local.tm_min) * 60 + uint64_t(local.tm_sec);
#endif
}

}  // namespace

Clock::Clock(ClockMode mode) : mode_(mode) {}

uint64_t Clock::now_micros() const {
  if (is_virtual()) return virtual_us_;
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  const uint64_t day_secs = local_day_seconds(ts.tv_sec);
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

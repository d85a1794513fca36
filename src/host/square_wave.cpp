/*
 * Per sample, moves level_ one fade step toward 1 or 0 and, while level_ is above zero, outputs
 * plus or minus LEVEL scaled by level_, advancing phase_ by playing_hz_ / rate_ cycles.
 */
#include "host/square_wave.h"

namespace qz {

void SquareWave::fill(double hz, std::span<int16_t> out) {
  // A tone at or above half the sample rate counts as silence.
  const bool sounding = hz > 0 && hz < rate_ / 2.0;
  if (sounding) playing_hz_ = hz;
  const double target = sounding ? 1.0 : 0.0;
  // At 48000 samples a second the step is 1/96, so a fade lasts 96 samples.
  const double fade_step = 1.0 / (FADE_SECONDS * rate_);
  for (int16_t& sample : out) {
    if (level_ < target) {
      level_ = level_ + fade_step < target ? level_ + fade_step : target;
    } else if (level_ > target) {
      level_ = level_ - fade_step > target ? level_ - fade_step : target;
    }
    if (level_ == 0) {
      // Silent: the next tone starts at the beginning of its period.
      phase_ = 0;
      sample = 0;
      continue;
    }
    sample = int16_t((phase_ < 0.5 ? LEVEL : -LEVEL) * level_);
    phase_ += playing_hz_ / rate_;
    if (phase_ >= 1) phase_ -= 1;
  }
}

}  // namespace qz

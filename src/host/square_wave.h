// The speaker's sound for a live audio device: a square wave at the tone last asked for.
// The wave keeps its phase when the tone changes, and fades in and out over a few
// milliseconds when it starts and stops, so that note boundaries do not click.
#pragma once

#include <cstdint>
#include <span>

namespace qz {

class SquareWave {
 public:
  static constexpr int16_t LEVEL = 3'000;  // a square wave is loud: well below full scale
  static constexpr double FADE_SECONDS = 0.002;

  explicit SquareWave(int sample_rate) : rate_(sample_rate) {}

  // The samples that follow, for the tone `hz` (0 or a tone too high to play: silence).
  void fill(double hz, std::span<int16_t> out);

 private:
  int rate_;
  double phase_ = 0;       // in cycles
  double playing_hz_ = 0;  // the tone that sounds, kept while it fades out
  double level_ = 0;       // 0 to 1
};

}  // namespace qz

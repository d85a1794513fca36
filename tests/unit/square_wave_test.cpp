// The live speaker sound: tones fade in and out instead of starting and stopping with a
// jump, and a change of tone keeps the wave's phase.
#include "host/square_wave.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace qz {
namespace {

constexpr int RATE = 44'100;
constexpr int FADE = int(SquareWave::FADE_SECONDS * RATE);  // samples

// The largest step between neighbouring samples that is not a flank of the square wave.
int largest_step_off_the_flanks(const std::vector<int16_t>& s) {
  int largest = 0;
  for (std::size_t i = 1; i < s.size(); ++i) {
    const bool flank = (s[i - 1] > 0 && s[i] < 0) || (s[i - 1] < 0 && s[i] > 0);
    if (!flank) largest = std::max(largest, std::abs(s[i] - s[i - 1]));
  }
  return largest;
}

TEST(SquareWave, FadesInAndOut) {
  SquareWave wave(RATE);
  std::vector<int16_t> samples(4 * FADE);
  wave.fill(441, std::span(samples).first(2 * FADE));  // 100 samples a period
  wave.fill(0, std::span(samples).last(2 * FADE));
  EXPECT_LT(std::abs(samples[0]), SquareWave::LEVEL / 10);
  EXPECT_EQ(std::abs(samples[2 * FADE - 1]), SquareWave::LEVEL);
  EXPECT_GT(std::abs(samples[2 * FADE]), SquareWave::LEVEL / 2);  // no drop to silence
  EXPECT_EQ(samples.back(), 0);
  EXPECT_LE(largest_step_off_the_flanks(samples), SquareWave::LEVEL / 50);
}

TEST(SquareWave, ChangingTheToneKeepsThePhase) {
  SquareWave wave(RATE);
  std::vector<int16_t> samples(400);
  wave.fill(441, std::span(samples).first(130));  // ends 30 samples into a period's high half
  wave.fill(220.5, std::span(samples).last(270));
  // The high half goes on: 30 of its 50 samples at 441 Hz are done, and the rest takes 40
  // samples at half the speed; a wave started afresh would stay high for 100.
  for (int i = 130; i < 168; ++i) EXPECT_GT(samples[std::size_t(i)], 0) << i;
  for (int i = 172; i < 200; ++i) EXPECT_LT(samples[std::size_t(i)], 0) << i;
}

TEST(SquareWave, ToneTooHighToPlayIsSilence) {
  SquareWave wave(RATE);
  std::vector<int16_t> samples(100);
  wave.fill(RATE, samples);
  for (int16_t s : samples) EXPECT_EQ(s, 0);
}

}  // namespace
}  // namespace qz

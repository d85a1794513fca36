// Rendering the speaker's tones as a square wave and writing it as a WAV file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "host/wav_writer.h"

namespace qz {
namespace {

int sign_changes(const std::vector<int16_t>& s, std::size_t from, std::size_t to) {
  int n = 0;
  for (std::size_t i = from + 1; i < to; ++i) {
    if ((s[i - 1] > 0 && s[i] < 0) || (s[i - 1] < 0 && s[i] > 0)) ++n;
  }
  return n;
}

TEST(Wav, ToneLengthAndPitchComeFromTheClock) {
  const uint64_t t0 = 43'200'000'000ull;
  std::vector<ToneChange> log = {{t0, 1000.0}, {t0 + 500'000, 0}};
  auto samples = render_tones(log, t0 + 2'000'000);
  ASSERT_EQ(samples.size(), 22050u);  // trailing silence is not rendered
  // A square wave crosses zero twice a cycle: 1000 Hz for half a second.
  EXPECT_NEAR(sign_changes(samples, 0, samples.size()), 999, 2);
  EXPECT_EQ(samples[0], WAV_AMPLITUDE);
}

TEST(Wav, RestsAreSilence) {
  const uint64_t t0 = 1'000'000;
  std::vector<ToneChange> log = {
      {t0, 500.0}, {t0 + 100'000, 0}, {t0 + 300'000, 2000.0}, {t0 + 400'000, 0}};
  auto samples = render_tones(log, t0 + 400'000);
  ASSERT_EQ(samples.size(), 17640u);
  for (std::size_t i = 4410; i < 13230; ++i) ASSERT_EQ(samples[i], 0) << i;
  EXPECT_NEAR(sign_changes(samples, 0, 4410), 99, 2);
  EXPECT_NEAR(sign_changes(samples, 13230, 17640), 399, 2);
}

TEST(Wav, AToneStillSoundingEndsWithTheRun) {
  std::vector<ToneChange> log = {{0, 0}, {10'000, 440.0}};
  EXPECT_EQ(render_tones(log, 110'000).size(), 4410u);
  EXPECT_TRUE(render_tones({}, 5'000'000).empty());
  EXPECT_TRUE(render_tones({{0, 0}}, 5'000'000).empty());
}

TEST(Wav, TheClockGoingBackAtMidnightIsTheNextDay) {
  const uint64_t day = 86'400'000'000ull;
  std::vector<ToneChange> log = {{day - 50'000, 1000.0}, {50'000, 0}};
  EXPECT_EQ(render_tones(log, 60'000).size(), 4410u);
}

TEST(Wav, FileHasAPcmHeader) {
  const std::string path = "tones.wav";  // in the test's own working directory
  std::vector<int16_t> samples = {1, -2, 300};
  std::string error;
  ASSERT_TRUE(write_wav(path, samples, 44100, error)) << error;
  std::ifstream f(path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  ASSERT_EQ(bytes.size(), 44u + 6);
  auto u32 = [&](std::size_t at) {
    return uint32_t(uint8_t(bytes[at])) | uint32_t(uint8_t(bytes[at + 1])) << 8 |
           uint32_t(uint8_t(bytes[at + 2])) << 16 | uint32_t(uint8_t(bytes[at + 3])) << 24;
  };
  auto u16 = [&](std::size_t at) { return uint32_t(u32(at) & 0xFFFF); };
  EXPECT_EQ(bytes.substr(0, 4), "RIFF");
  EXPECT_EQ(u32(4), 36u + 6);
  EXPECT_EQ(bytes.substr(8, 8), "WAVEfmt ");
  EXPECT_EQ(u32(16), 16u);
  EXPECT_EQ(u16(20), 1u);  // PCM
  EXPECT_EQ(u16(22), 1u);  // mono
  EXPECT_EQ(u32(24), 44100u);
  EXPECT_EQ(u32(28), 88200u);
  EXPECT_EQ(u16(32), 2u);
  EXPECT_EQ(u16(34), 16u);
  EXPECT_EQ(bytes.substr(36, 4), "data");
  EXPECT_EQ(u32(40), 6u);
  EXPECT_EQ(uint8_t(bytes[44]), 1);
  EXPECT_EQ(uint8_t(bytes[46]), 0xFE);
  EXPECT_EQ(uint8_t(bytes[47]), 0xFF);
}

TEST(Wav, UnwritablePathIsAnError) {
  std::string error;
  EXPECT_FALSE(write_wav("/nonexistent-dir/x.wav", {}, 44100, error));
  EXPECT_NE(error.find("/nonexistent-dir/x.wav"), std::string::npos);
}

}  // namespace
}  // namespace qz

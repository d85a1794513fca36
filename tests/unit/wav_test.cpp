// Rendering the speaker's tones as a square wave and writing it as a WAV file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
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

// Counts what a renderer hands on, and the largest piece, without keeping it.
struct CountingSink final : SampleSink {
  uint64_t count = 0;
  std::size_t largest = 0;
  void samples(std::span<const int16_t> s) override {
    count += s.size();
    largest = std::max(largest, s.size());
  }
};

TEST(Wav, SoundGoesOutAsTheTonesChangeInBoundedPieces) {
  CountingSink sink;
  ToneRenderer renderer(sink);
  // A minute of tones changing every 10 ms: all but the tone still sounding is handed on
  // before the run ends.
  uint64_t t = 1'000'000;
  for (int i = 0; i < 6000; ++i, t += 10'000) renderer.tone_changed(t, i % 2 ? 200.0 : 100.0);
  EXPECT_GE(sink.count, uint64_t(59.9 * WAV_SAMPLE_RATE));
  EXPECT_LE(sink.largest, 4096u);
  renderer.finish(t);
  EXPECT_EQ(sink.count, uint64_t(60) * WAV_SAMPLE_RATE);
}

TEST(Wav, SoundIsCutOffAfterFifteenMinutes) {
  const uint64_t max_samples = WAV_MAX_MICROS * WAV_SAMPLE_RATE / 1'000'000;
  {
    // A tone left on for an hour.
    CountingSink sink;
    ToneRenderer renderer(sink);
    renderer.tone_changed(5'000'000, 440.0);
    renderer.finish(5'000'000 + 3'600'000'000ull);
    EXPECT_EQ(sink.count, max_samples);
  }
  {
    // Tones that go on changing past the cut-off: a rest at its end is still rendered, and
    // what comes after it is dropped.
    CountingSink sink;
    ToneRenderer renderer(sink);
    renderer.tone_changed(0, 440.0);
    renderer.tone_changed(WAV_MAX_MICROS - 1'000'000, 0);
    renderer.tone_changed(WAV_MAX_MICROS + 1'000'000, 880.0);
    renderer.tone_changed(WAV_MAX_MICROS + 2'000'000, 0);
    EXPECT_EQ(sink.count, max_samples);
    renderer.finish(WAV_MAX_MICROS + 3'000'000);
    EXPECT_EQ(sink.count, max_samples);
  }
}

std::string file_bytes(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

// Writes three samples through a WavFile over `file`.
bool write_three(std::FILE* file, int& error) {
  WavFile wav(file);
  const int16_t samples[] = {1, -2, 300};
  wav.samples(samples);
  return wav.finish(error);
}

void expect_pcm_file_of_three(const std::string& bytes) {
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

TEST(Wav, FileHasAPcmHeader) {
  const std::string path = "tones.wav";  // in the test's own working directory
  int error = 0;
  ASSERT_TRUE(write_three(std::fopen(path.c_str(), "wb"), error)) << std::strerror(error);
  expect_pcm_file_of_three(file_bytes(path));
}

TEST(Wav, APipeGetsTheSameFileInOneGo) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  int error = 0;
  ASSERT_TRUE(write_three(::fdopen(fds[1], "wb"), error)) << std::strerror(error);
  std::string bytes;
  char buffer[256];
  ssize_t n;
  while ((n = ::read(fds[0], buffer, sizeof buffer)) > 0) bytes.append(buffer, std::size_t(n));
  ::close(fds[0]);
  expect_pcm_file_of_three(bytes);
}

TEST(Wav, AFailedWriteIsReportedAtTheEnd) {
  std::FILE* full = std::fopen("/dev/full", "wb");
  if (!full) GTEST_SKIP() << "no /dev/full";
  int error = 0;
  EXPECT_FALSE(write_three(full, error));
  EXPECT_EQ(error, ENOSPC);
}

}  // namespace
}  // namespace qz

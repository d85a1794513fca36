// Renders the speaker's tones as a WAV file: a clean square wave at each tone's frequency,
// silence for rests, with the durations the machine's clock measured. The samples are
// rendered as the tones change and go to the file as they come, so memory stays the same
// however long the run and however often the tone changes.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

#include "machine/speaker.h"

namespace qz {

inline constexpr int WAV_SAMPLE_RATE = 44'100;
inline constexpr int16_t WAV_AMPLITUDE = 8'000;
// Longer sound is cut off here, so that a speaker left on cannot fill the disk.
inline constexpr uint64_t WAV_MAX_MICROS = 15ull * 60 * 1'000'000;

// Where rendered samples go, in order.
class SampleSink {
 public:
  virtual void samples(std::span<const int16_t> s) = 0;

 protected:
  ~SampleSink() = default;
};

// Turns the tone changes, in time order, into samples: from the first moment the speaker
// sounds to the moment it last falls silent, or the end of the run if it still sounds then,
// at most WAV_MAX_MICROS. A tone's samples are handed on when the tone ends; silence only
// once a tone follows it, so that trailing silence is never rendered.
class ToneRenderer final : public ToneLog {
 public:
  explicit ToneRenderer(SampleSink& out, int sample_rate = WAV_SAMPLE_RATE)
      : out_(out), rate_(sample_rate) {}

  void tone_changed(uint64_t time_us, double hz) override;
  // The run ended at `end_us`: the last tone is rendered up to there. Changes after it are
  // ignored.
  void finish(uint64_t end_us);

 private:
  // A time on a clock that never goes back: the real clock starts again at midnight, so
  // times that go back belong to the next day.
  uint64_t on_day(uint64_t time_us);
  uint64_t sample_at(uint64_t t) const { return (t - begin_) * uint64_t(rate_) / 1'000'000; }
  uint64_t cut_off() const { return begin_ + WAV_MAX_MICROS; }
  // The tone that sounds since `from_`, up to `to` (no further than the cut-off).
  void tone_until(uint64_t to);
  // Silence up to sample `n`.
  void silence_until(uint64_t n);
  void flush();

  SampleSink& out_;
  int rate_;
  uint64_t day_ = 0, last_ = 0;  // the days added; the last change's time
  bool started_ = false;         // the speaker has sounded
  bool done_ = false;            // past the cut-off, or finished
  uint64_t begin_ = 0;           // when it first sounded
  uint64_t from_ = 0;            // when the tone `hz_` started
  double hz_ = 0;                // the tone since `from_` (0: silence)
  uint64_t written_ = 0;         // samples handed on
  std::array<int16_t, 4096> buffer_{};
  std::size_t buffered_ = 0;
};

// A change of the speaker's tone, kept.
struct ToneChange {
  uint64_t time_us = 0;  // on the machine's clock
  double hz = 0;         // 0: silence
};
// The samples of the tones in `changes` (in time order), rendered as ToneRenderer does,
// with the run ending at `end_us`.
std::vector<int16_t> render_tones(const std::vector<ToneChange>& changes, uint64_t end_us,
                                  int sample_rate = WAV_SAMPLE_RATE);

// The 44-byte header of a 16-bit mono PCM WAV file with `data_bytes` of samples.
std::array<uint8_t, 44> wav_header(uint32_t data_bytes, int sample_rate);

// A 16-bit mono PCM WAV file written as its samples come. A regular file gets its header
// first and the sizes in it once the samples are all written; anything else (a pipe, a
// device), which cannot be written twice, gets the samples kept in a temporary file
// meanwhile and all of it at the end.
class WavFile final : public SampleSink {
 public:
  // Takes over `file`, open for writing.
  explicit WavFile(std::FILE* file, int sample_rate = WAV_SAMPLE_RATE);
  ~WavFile();
  WavFile(const WavFile&) = delete;
  WavFile& operator=(const WavFile&) = delete;

  void samples(std::span<const int16_t> s) override;
  // Completes the file and closes it; false with the reason (an errno) when any of it
  // could not be written.
  bool finish(int& error);

 private:
  void write(std::FILE* to, const void* data, std::size_t size);

  std::FILE* file_;
  std::FILE* spool_ = nullptr;  // the samples, when the file is not a regular one
  int rate_;
  uint64_t data_bytes_ = 0;
  int error_ = 0;  // the first failure
};

}  // namespace qz

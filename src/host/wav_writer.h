// Renders the speaker's tones as a WAV file: a clean square wave at each tone's frequency,
// silence for rests, with the durations the machine's clock measured.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "machine/speaker.h"

namespace qz {

inline constexpr int WAV_SAMPLE_RATE = 44'100;
inline constexpr int16_t WAV_AMPLITUDE = 8'000;
// Longer sound is cut off here, so that a speaker left on cannot fill the disk.
inline constexpr uint64_t WAV_MAX_MICROS = 15ull * 60 * 1'000'000;

// The samples of the tones in `changes` (in time order), from the first moment the speaker
// sounds to the moment it last falls silent, or `end_us` if it still sounds then.
std::vector<int16_t> render_tones(const std::vector<ToneChange>& changes, uint64_t end_us,
                                  int sample_rate = WAV_SAMPLE_RATE);

// The bytes of a 16-bit mono PCM WAV file.
std::vector<uint8_t> wav_bytes(const std::vector<int16_t>& samples, int sample_rate);

// A 16-bit mono PCM WAV file. False with a message in `error` when it cannot be written.
bool write_wav(const std::string& path, const std::vector<int16_t>& samples, int sample_rate,
               std::string& error);

}  // namespace qz

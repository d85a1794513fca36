#include "host/wav_writer.h"

#include <cstdio>
#include <memory>

#include "machine/clock.h"

namespace qz {

std::vector<int16_t> render_tones(const std::vector<ToneChange>& changes, uint64_t end_us,
                                  int sample_rate) {
  // The real clock starts again at midnight: times that go back belong to the next day.
  std::vector<ToneChange> tones;
  uint64_t day = 0, last = 0;
  for (const ToneChange& c : changes) {
    uint64_t t = c.time_us + day;
    if (t < last) {
      day += MICROS_PER_DAY;
      t += MICROS_PER_DAY;
    }
    last = t;
    tones.push_back({t, c.hz});
  }
  end_us += day;
  if (end_us < last) end_us += MICROS_PER_DAY;

  std::size_t first = 0;
  while (first < tones.size() && tones[first].hz <= 0) ++first;
  if (first == tones.size()) return {};
  uint64_t begin = tones[first].time_us;
  uint64_t stop = end_us;
  if (tones.back().hz <= 0) stop = tones.back().time_us;
  if (stop < begin) stop = begin;
  if (stop - begin > WAV_MAX_MICROS) stop = begin + WAV_MAX_MICROS;

  auto sample_at = [&](uint64_t t) {
    return std::size_t((t - begin) * uint64_t(sample_rate) / 1'000'000);
  };
  std::vector<int16_t> samples(sample_at(stop), 0);
  for (std::size_t i = first; i < tones.size(); ++i) {
    double hz = tones[i].hz;
    if (hz <= 0) continue;
    uint64_t from = tones[i].time_us;
    uint64_t to = i + 1 < tones.size() ? tones[i + 1].time_us : stop;
    if (from >= stop) break;
    if (to > stop) to = stop;
    std::size_t a = sample_at(from), b = sample_at(to);
    // Each tone starts at the beginning of a cycle; the phase counts in cycles.
    double step = hz / sample_rate, phase = 0;
    for (std::size_t s = a; s < b && s < samples.size(); ++s) {
      samples[s] = phase < 0.5 ? WAV_AMPLITUDE : int16_t(-WAV_AMPLITUDE);
      phase += step;
      phase -= static_cast<double>(static_cast<int64_t>(phase));
    }
  }
  return samples;
}

namespace {

void put16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(uint8_t(v));
  out.push_back(uint8_t(v >> 8));
}
void put32(std::vector<uint8_t>& out, uint32_t v) {
  put16(out, uint16_t(v));
  put16(out, uint16_t(v >> 16));
}

}  // namespace

std::vector<uint8_t> wav_bytes(const std::vector<int16_t>& samples, int sample_rate) {
  const uint32_t data_bytes = uint32_t(samples.size() * 2);
  std::vector<uint8_t> out;
  out.reserve(44 + data_bytes);
  out.insert(out.end(), {'R', 'I', 'F', 'F'});
  put32(out, 36 + data_bytes);
  out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  put32(out, 16);                         // format chunk size
  put16(out, 1);                          // PCM
  put16(out, 1);                          // mono
  put32(out, uint32_t(sample_rate));      // samples a second
  put32(out, uint32_t(sample_rate) * 2);  // bytes a second
  put16(out, 2);                          // bytes a sample frame
  put16(out, 16);                         // bits a sample
  out.insert(out.end(), {'d', 'a', 't', 'a'});
  put32(out, data_bytes);
  for (int16_t s : samples) put16(out, uint16_t(s));
  return out;
}

bool write_wav(const std::string& path, const std::vector<int16_t>& samples, int sample_rate,
               std::string& error) {
  const std::vector<uint8_t> out = wav_bytes(samples, sample_rate);
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "wb"), std::fclose);
  if (!file || std::fwrite(out.data(), 1, out.size(), file.get()) != out.size()) {
    error = "cannot write the WAV file '";
    error.append(path).append("'");
    return false;
  }
  if (std::fclose(file.release()) != 0) {
    error = "cannot write the WAV file '";
    error.append(path).append("'");
    return false;
  }
  return true;
}

}  // namespace qz

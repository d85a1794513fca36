/*
 * Turns speaker tone changes into 16-bit mono PCM samples and writes them as a WAV file.
 * ToneRenderer receives each change as it happens and renders the square wave or silence up to
 * that moment into a 4096-sample buffer. When the buffer fills, it passes the samples to a
 * SampleSink. WavFile is such a sink: it streams the bytes to the file, or to a temporary spool
 * file when the output cannot be rewound. finish must be called on both: the renderer's to emit
 * the last tone, then the file's to write the real sizes and close it.
 */
#include "host/wav_writer.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

#include "machine/clock.h"

namespace qz {

// Suppose the last change was just before midnight and the next time reads 1,000: t is below
// last_, so one day is added to day_ and to t. All later times then carry that day too.
uint64_t ToneRenderer::on_day(uint64_t time_us) {
  uint64_t t = time_us + day_;
  if (t < last_) {
    day_ += MICROS_PER_DAY;
    t += MICROS_PER_DAY;
  }
  last_ = t;
  return t;
}

void ToneRenderer::tone_changed(uint64_t time_us, double hz) {
  const uint64_t t = on_day(time_us);
  if (done_) return;
  if (!started_) {
    // Nothing is rendered until the first tone above 0 Hz, so begin_, the zero of sample_at, is
    // the first sound.
    if (hz <= 0) return;  // silence before the first sound is not rendered
    started_ = true;
    begin_ = from_ = t;
    hz_ = hz;
    return;
  }
  tone_until(t);
  // A change at or past the cut-off closes the recording for good: silence fills up to the
  // cut-off's sample and done_ makes later changes return early.
  if (t >= cut_off()) {
    silence_until(sample_at(cut_off()));
    flush();
    done_ = true;
    return;
  }
  from_ = t;
  hz_ = hz;
}

void ToneRenderer::finish(uint64_t end_us) {
  end_us += day_;
  // The end time gets the same day offset as the changes, plus one more day if it reads earlier
  // than the last change.
  if (end_us < last_) end_us += MICROS_PER_DAY;
  if (started_ && !done_) {
    // A tone still sounding lasts to the end; after a silence, the sound ended with it.
    const uint64_t stop = std::min(hz_ > 0 ? std::max(end_us, from_) : from_, cut_off());
    tone_until(stop);
    silence_until(sample_at(stop));
  }
  flush();
  done_ = true;
}

void ToneRenderer::tone_until(uint64_t to) {
  if (hz_ <= 0) return;
  const uint64_t a = sample_at(from_), b = sample_at(std::min(to, cut_off()));
  if (b <= a) return;
  silence_until(a);
  // Each tone starts at the beginning of a cycle; the phase counts in cycles.
  const double step = hz_ / rate_;
  double phase = 0;
  for (uint64_t s = a; s < b; ++s) {
    buffer_[buffered_++] = phase < 0.5 ? WAV_AMPLITUDE : int16_t(-WAV_AMPLITUDE);
    if (buffered_ == buffer_.size()) flush();
    phase += step;
    // Dropping the whole part keeps the phase in [0, 1).
    phase -= static_cast<double>(static_cast<int64_t>(phase));
  }
  written_ = b;
}

void ToneRenderer::silence_until(uint64_t n) {
  for (; written_ < n; ++written_) {
    buffer_[buffered_++] = 0;
    if (buffered_ == buffer_.size()) flush();
  }
}

void ToneRenderer::flush() {
  if (buffered_ == 0) return;
  out_.samples(std::span<const int16_t>(buffer_.data(), buffered_));
  buffered_ = 0;
}

namespace {

struct VectorSink final : SampleSink {
  std::vector<int16_t> all;
  void samples(std::span<const int16_t> s) override { all.insert(all.end(), s.begin(), s.end()); }
};

void put16(uint8_t* out, uint16_t v) {
  out[0] = uint8_t(v);
  out[1] = uint8_t(v >> 8);
}
void put32(uint8_t* out, uint32_t v) {
  put16(out, uint16_t(v));
  put16(out + 2, uint16_t(v >> 16));
}

}  // namespace

std::vector<int16_t> render_tones(const std::vector<ToneChange>& changes, uint64_t end_us,
                                  int sample_rate) {
  VectorSink sink;
  ToneRenderer renderer(sink, sample_rate);
  for (const ToneChange& c : changes) renderer.tone_changed(c.time_us, c.hz);
  renderer.finish(end_us);
  return std::move(sink.all);
}

std::array<uint8_t, 44> wav_header(uint32_t data_bytes, int sample_rate) {
  std::array<uint8_t, 44> h{'R', 'I', 'F', 'F', 0, 0, 0,   0,   'W', 'A', 'V', 'E', 'f', 'm', 't',
                            ' ', 0,   0,   0,   0, 0, 0,   0,   0,   0,   0,   0,   0,   0,   0,
                            0,   0,   0,   0,   0, 0, 'd', 'a', 't', 'a', 0,   0,   0,   0};
  // The RIFF size counts everything after its own 8 bytes: the rest of the 44-byte header, 36
  // bytes, plus the samples.
  put32(&h[4], 36 + data_bytes);
  put32(&h[16], 16);                         // format chunk size
  put16(&h[20], 1);                          // PCM
  put16(&h[22], 1);                          // mono
  put32(&h[24], uint32_t(sample_rate));      // samples a second
  put32(&h[28], uint32_t(sample_rate) * 2);  // bytes a second
  put16(&h[32], 2);                          // bytes a sample frame
  put16(&h[34], 16);                         // bits a sample
  put32(&h[40], data_bytes);
  return h;
}

WavFile::WavFile(std::FILE* file, int sample_rate) : file_(file), rate_(sample_rate) {
  struct stat st {};
  // Only a regular file can be rewound to rewrite its header. It gets a header with zero sizes
  // now, and finish overwrites it.
  if (::fstat(fileno(file_), &st) == 0 && S_ISREG(st.st_mode)) {
    // The header now, its sizes at the end: the file is a WAV file from the start.
    const auto header = wav_header(0, rate_);
    write(file_, header.data(), header.size());
    return;
  }
  spool_ = std::tmpfile();
  // A failed tmpfile is recorded as the first error; every later write then does nothing.
  if (!spool_) error_ = errno;
}

WavFile::~WavFile() {
  if (spool_) std::fclose(spool_);
  if (file_) std::fclose(file_);
}

void WavFile::write(std::FILE* to, const void* data, std::size_t size) {
  if (error_ || !to) return;
  // errno may be 0 after a short write, so EIO stands in.
  if (std::fwrite(data, 1, size, to) != size) error_ = errno ? errno : EIO;
}

void WavFile::samples(std::span<const int16_t> s) {
  uint8_t bytes[8192];
  while (!s.empty()) {
    // The 8192-byte buffer holds 4096 samples, written little-endian.
    const std::size_t n = std::min(s.size(), sizeof bytes / 2);
    for (std::size_t i = 0; i < n; ++i) put16(bytes + 2 * i, uint16_t(s[i]));
    write(spool_ ? spool_ : file_, bytes, n * 2);
    data_bytes_ += n * 2;
    s = s.subspan(n);
  }
}

bool WavFile::finish(int& error) {
  // A second finish finds file_ cleared and returns EBADF.
  if (!file_) {
    error = EBADF;
    return false;
  }
  const auto header = wav_header(uint32_t(data_bytes_), rate_);
  if (spool_) {
    write(file_, header.data(), header.size());
    if (!error_ && std::fflush(spool_) == 0 && std::fseek(spool_, 0, SEEK_SET) == 0) {
      uint8_t bytes[8192];
      std::size_t n;
      while (!error_ && (n = std::fread(bytes, 1, sizeof bytes, spool_)) > 0) {
        write(file_, bytes, n);
      }
      if (!error_ && std::ferror(spool_)) error_ = EIO;
    } else if (!error_) {
      error_ = errno ? errno : EIO;
    }
    std::fclose(spool_);
    spool_ = nullptr;
  } else if (!error_) {
    // The data is flushed before seeking back so the header overwrites the placeholder at offset
    // 0.
    if (std::fflush(file_) != 0 || std::fseek(file_, 0, SEEK_SET) != 0) {
      error_ = errno ? errno : EIO;
    } else {
      write(file_, header.data(), header.size());
    }
  }
  // fclose releases the file whatever it returns.
  if (std::fclose(file_) != 0 && !error_) error_ = errno ? errno : EIO;
  file_ = nullptr;
  error = error_;
  return error_ == 0;
}

}  // namespace qz

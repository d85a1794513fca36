/*
 * RunOutputs creates every named output file in open, before anything runs, and hands the WAV file
 * to a WavFile fed by a ToneRenderer. During the run, screen_char turns each code page 437
 * character into UTF-8 and streams it to the transcript and to any echo stream. At the end, finish
 * writes the screen dump and PNG from the machine's final state, flushes the tones up to the
 * clock's present time, and closes each output on its own.
 */
#include "app/run_outputs.h"

#include <cerrno>
#include <cstring>

#include "host/display_image.h"
#include "host/png_writer.h"
#include "host/screen_dump.h"
#include "host/wav_writer.h"
#include "machine/cp437.h"
#include "machine/machine.h"

namespace qz {

// Only files still open are closed here; finish sets each pointer to null once it has closed the
// file, so no file is closed twice.
RunOutputs::~RunOutputs() {
  for (Output* out : {&transcript_, &screen_dump_, &png_}) {
    if (out->file) std::fclose(out->file);
  }
}

bool RunOutputs::create(Output& out, const std::string& path, const char* what,
                        std::string& error) {
  // An empty path means this output was not asked for, which counts as success with the file left
  // null; every later step skips a null file.
  if (path.empty()) return true;
  out.path = path;
  out.file = std::fopen(path.c_str(), "wb");
  if (out.file) return true;
  error = std::string("cannot write the ") + what + " '" + path + "': " + std::strerror(errno);
  return false;
}

bool RunOutputs::open(const OutputPaths& paths, std::string& error) {
  // The WAV file goes into a local Output because, on success, its FILE* is given to WavFile and
  // only its path is kept.
  Output wav;
  // The chain stops at the first failure; any files already created stay open until the destructor
  // closes them.
  if (!create(transcript_, paths.transcript, "transcript", error) ||
      !create(screen_dump_, paths.screen_dump, "screen dump", error) ||
      !create(png_, paths.png, "PNG file", error) || !create(wav, paths.wav, "WAV file", error)) {
    return false;
  }
  if (wav.file) {
    wav_path_ = wav.path;
    wav_ = std::make_unique<WavFile>(wav.file);
    tones_ = std::make_unique<ToneRenderer>(*wav_);
  }
  return true;
}

ToneLog* RunOutputs::tone_log() {
  return tones_.get();
}

void RunOutputs::screen_char(uint8_t c) {
  if (!transcript_.file && !shown_on_) return;
  // A carriage return ends a line; codes 8 to 14 other than it write nothing; every other
  // code is its character.
  std::string utf8;
  // Code 0 also writes nothing, since it is neither 13 nor in 1 to 7 nor 15 and above.
  if (c == 13) {
    utf8 = "\n";
  } else if ((c >= 1 && c <= 7) || c >= 15) {
    append_utf8(utf8, cp437_to_unicode(c));
  } else {
    return;
  }
  if (transcript_.file) std::fwrite(utf8.data(), 1, utf8.size(), transcript_.file);
  if (shown_on_) std::fwrite(utf8.data(), 1, utf8.size(), shown_on_);
}

void RunOutputs::write_and_close(Output& out, const std::string& bytes, const char* what) {
  if (!out.file) return;
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), out.file) == bytes.size();
  // errno is taken right after the write, because the fclose that follows may change it.
  int error = ok ? 0 : errno;
  // fclose releases the file whatever it returns: it is never called twice.
  if (std::fclose(out.file) != 0 && ok) {
    ok = false;
    error = errno;
  }
  out.file = nullptr;
  if (!ok) {
    std::fprintf(stderr, "qz: cannot write the %s '%s': %s\n", what, out.path.c_str(),
                 std::strerror(error ? error : EIO));
  }
}

void RunOutputs::finish(const Machine& m) {
  // The transcript was written character by character, so this only closes it and reports a failed
  // close.
  write_and_close(transcript_, "", "transcript");
  if (screen_dump_.file) write_and_close(screen_dump_, screen_dump_text(m), "screen dump");
  if (png_.file) {
    DisplayImage image;
    render_display(m, image);
    std::string bytes, error;
    if (encode_png(image, bytes, error)) {
      write_and_close(png_, bytes, "PNG file");
    } else {
      // When encoding fails, nothing is written and the file is left as it was created.
      std::fclose(png_.file);
      png_.file = nullptr;
      std::fprintf(stderr, "qz: cannot write the PNG file '%s': %s\n", png_.path.c_str(),
                   error.c_str());
    }
  }
  if (wav_) {
    // tones_ exists exactly when wav_ does, since open makes both together; finishing at the
    // clock's present time carries the last tone to the run's end.
    tones_->finish(m.clock().now_micros());
    int error = 0;
    if (!wav_->finish(error)) {
      std::fprintf(stderr, "qz: cannot write the WAV file '%s': %s\n", wav_path_.c_str(),
                   std::strerror(error));
    }
    // With wav_ reset and every file pointer nulled, a second call to finish writes nothing.
    wav_.reset();
  }
}

}  // namespace qz

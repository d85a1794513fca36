// The outputs a run writes whatever the front end: the transcript of screen characters (to
// its file, and in line mode to standard output too) and the WAV rendering of the speaker as
// they come, and at the end the screen dump and the picture of the display as a PNG image
// (and the rest of the WAV file). Every file named is created before the run starts, so that
// a name that cannot be written is found while the user is still at the command line; at the
// end each output is attempted on its own, and a failure is one line on standard error.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "host/wav_writer.h"
#include "runtime/run_control.h"

namespace qz {

class Machine;

struct OutputPaths {
  std::string transcript, screen_dump, png, wav;
};

class RunOutputs final : public ScreenCharSink {
 public:
  RunOutputs() = default;
  ~RunOutputs() override;
  RunOutputs(const RunOutputs&) = delete;
  RunOutputs& operator=(const RunOutputs&) = delete;

  // Creates every output file named; false with a one-line message when one cannot be.
  bool open(const OutputPaths& paths, std::string& error);
  // Line mode: every character shown also goes to `stream` as the transcript writes it.
  void also_show_on(std::FILE* stream) { shown_on_ = stream; }
  void screen_char(uint8_t c) override;
  // Where the speaker's changes go for the WAV file; nullptr when none is written.
  ToneLog* tone_log();
  // Writes the end-of-run outputs; each failure is reported on standard error.
  void finish(const Machine& m);

 private:
  struct Output {
    std::string path;
    std::FILE* file = nullptr;
  };
  static bool create(Output& out, const std::string& path, const char* what, std::string& error);
  // Writes `bytes` and closes the file (once); false after a failure, reported.
  static void write_and_close(Output& out, const std::string& bytes, const char* what);

  Output transcript_, screen_dump_, png_;
  std::FILE* shown_on_ = nullptr;
  std::string wav_path_;
  std::unique_ptr<WavFile> wav_;
  std::unique_ptr<ToneRenderer> tones_;
};

}  // namespace qz

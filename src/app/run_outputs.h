// Outputs a run writes whatever the front end: the transcript of screen characters as they
// come, and the screen dump and the picture of the screen when the run ends.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "runtime/run_control.h"

namespace qz {

class Machine;

class RunOutputs final : public ScreenCharSink {
 public:
  RunOutputs() = default;
  ~RunOutputs();
  RunOutputs(const RunOutputs&) = delete;
  RunOutputs& operator=(const RunOutputs&) = delete;

  // Opens the transcript (when named) and remembers where the screen dump and the PNG
  // picture go. False with a message when the transcript cannot be created.
  bool open(const std::string& transcript_path, const std::string& screen_dump_path,
            const std::string& png_path, std::string& error);
  void screen_char(uint8_t c) override;
  // Closes the transcript and writes the screen dump and the picture: one message for each
  // that could not be written (none when all went well).
  std::vector<std::string> finish(const Machine& m);

 private:
  std::FILE* transcript_ = nullptr;
  std::string screen_dump_path_;
  std::string png_path_;
};

}  // namespace qz

// Outputs a run writes whatever the front end: the transcript of screen characters as they
// come, and the screen dump when the run ends.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "runtime/run_control.h"

namespace qz {

class Machine;

class RunOutputs final : public ScreenCharSink {
 public:
  RunOutputs() = default;
  ~RunOutputs();
  RunOutputs(const RunOutputs&) = delete;
  RunOutputs& operator=(const RunOutputs&) = delete;

  // Opens the transcript (when named) and remembers where the screen dump goes. False with
  // a message when the transcript cannot be created.
  bool open(const std::string& transcript_path, const std::string& screen_dump_path,
            std::string& error);
  void screen_char(uint8_t c) override;
  // Writes the screen dump; false with a message when it cannot be written.
  bool finish(const Machine& m, std::string& error);

 private:
  std::FILE* transcript_ = nullptr;
  std::string screen_dump_path_;
};

}  // namespace qz

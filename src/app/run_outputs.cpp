#include "app/run_outputs.h"

#include <cerrno>
#include <cstring>

#include "host/display_image.h"
#include "host/png_writer.h"
#include "host/screen_dump.h"
#include "machine/cp437.h"

namespace qz {

RunOutputs::~RunOutputs() {
  if (transcript_) std::fclose(transcript_);
}

bool RunOutputs::open(const std::string& transcript_path, const std::string& screen_dump_path,
                      const std::string& png_path, std::string& error) {
  screen_dump_path_ = screen_dump_path;
  png_path_ = png_path;
  if (transcript_path.empty()) return true;
  transcript_ = std::fopen(transcript_path.c_str(), "wb");
  if (!transcript_) {
    error = "cannot write transcript '" + transcript_path + "': " + std::strerror(errno);
    return false;
  }
  return true;
}

void RunOutputs::screen_char(uint8_t c) {
  if (!transcript_) return;
  if (c == 13) {
    std::fputc('\n', transcript_);
  } else if ((c >= 1 && c <= 7) || c >= 15) {
    std::string utf8;
    append_utf8(utf8, cp437_to_unicode(c));
    std::fwrite(utf8.data(), 1, utf8.size(), transcript_);
  }
}

std::vector<std::string> RunOutputs::finish(const Machine& m) {
  std::vector<std::string> errors;
  if (transcript_) {
    const bool closed = std::fclose(transcript_) == 0;
    transcript_ = nullptr;
    if (!closed) errors.push_back(std::string("cannot write transcript: ") + std::strerror(errno));
  }
  if (!screen_dump_path_.empty()) {
    const std::string text = screen_dump_text(m);
    std::FILE* f = std::fopen(screen_dump_path_.c_str(), "wb");
    bool ok = f != nullptr;
    if (f) {
      ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
      ok = std::fclose(f) == 0 && ok;  // closed once, whatever the write did
    }
    if (!ok) {
      errors.push_back("cannot write screen dump '" + screen_dump_path_ +
                       "': " + std::strerror(errno));
    }
  }
  if (!png_path_.empty()) {
    DisplayImage image;
    render_display(m, image);
    std::string error;
    if (!write_png(png_path_, image, error)) errors.push_back(error);
  }
  return errors;
}

}  // namespace qz

// The printer: output collected a line at a time and appended to the printer file with one
// write per line.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "machine/dos_files.h"
#include "machine/front_end.h"
#include "machine/machine.h"

namespace qz {

void DosFiles::printer_out(uint8_t c) {
  printer_line_.push_back(char(c));
  if (c == 10 || printer_line_.size() >= 4096) printer_flush();
}

void DosFiles::printer_flush() {
  if (printer_line_.empty()) return;
  if (printer_fd_ < 0 && !printer_failed_) {
    printer_fd_ = ::open(names_.resolve(printer_path_, NameOwner::User).path.c_str(),
                         O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  }
  bool written = false;
  int error = errno;
  if (printer_fd_ >= 0) {
    ssize_t n;
    do {
      n = ::write(printer_fd_, printer_line_.data(), printer_line_.size());
    } while (n < 0 && errno == EINTR);
    written = n == ssize_t(printer_line_.size());
    error = n < 0 ? errno : ENOSPC;  // a short write: the disk is full
  }
  if (!written && !printer_failed_) {
    // Said once; the lesson goes on as with a printer that is offline.
    printer_failed_ = true;
    const std::string text =
        "qz: cannot write the printer file '" + printer_path_ + "': " + std::strerror(error);
    if (FrontEnd* fe = m_.front_end()) {
      fe->notice(text);
    } else {
      std::fprintf(stderr, "%s\n", text.c_str());
    }
  }
  printer_line_.clear();
}

}  // namespace qz

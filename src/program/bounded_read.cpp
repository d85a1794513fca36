/*
 * Reads a whole file into a string through POSIX calls, 64 KiB at a time, refusing directories and
 * giving up once one byte beyond the limit has arrived.
 */
#include "program/bounded_read.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace qz {

BoundedRead read_bounded(const std::string& path, std::size_t limit, std::string& text,
                         int& error) {
  text.clear();
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    error = errno;
    return BoundedRead::Failed;
  }
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    error = EISDIR;
    return BoundedRead::Failed;
  }
  char buffer[65536];
  for (;;) {
    // Asks for no more than limit + 1 bytes in total; with a limit of 10 the first read asks for
    // 11.
    const std::size_t want = std::min(sizeof buffer, limit + 1 - text.size());
    const ssize_t n = ::read(fd, buffer, want);
    // A read interrupted by a signal is retried.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = errno;
      ::close(fd);
      return BoundedRead::Failed;
    }
    if (n == 0) break;
    text.append(buffer, std::size_t(n));
    // A file too large returns with text left empty.
    if (text.size() > limit) {
      ::close(fd);
      text.clear();
      return BoundedRead::TooLarge;
    }
  }
  ::close(fd);
  return BoundedRead::Read;
}

}  // namespace qz

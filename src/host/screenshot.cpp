/*
 * Encodes the picture to PNG bytes in memory, then picks a new file name from the local time and
 * writes the bytes there, trying numbered names while a name is taken. write_all loops until every
 * byte is out.
 */
#include "host/screenshot.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "host/png_writer.h"

namespace qz {
namespace {

// Writes everything; false with errno set on failure.
bool write_all(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    // An interrupted write is retried from the same offset.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A write of zero bytes sets no errno, so EIO is set to give the caller's message a reason.
      if (n == 0) errno = EIO;
      return false;
    }
    done += std::size_t(n);
  }
  return true;
}

}  // namespace

std::optional<std::string> save_screenshot(const DisplayImage& image, const std::string& dir,
                                           std::time_t when, std::string& error) {
  std::string bytes;
  // Encoding before any file is opened means a failed encode leaves nothing on disk.
  if (!encode_png(image, bytes, error)) return std::nullopt;
  std::tm local{};
  localtime_r(&when, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  // An empty folder or "." gives a bare name in the current directory.
  const std::string base = (dir.empty() || dir == "." ? "" : dir + "/") + "qz-screenshot-" + stamp;
  constexpr int MAX_TRIES = 1000;
  for (int n = 1; n <= MAX_TRIES; ++n) {
    const std::string path = base + (n == 1 ? "" : "-" + std::to_string(n)) + ".png";
    // Created only if it does not exist yet, so that nothing is overwritten even when
    // another program makes the same name meanwhile.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
      // Only an existing name moves on to the next number; any other failure ends the attempt.
      if (errno == EEXIST) continue;
      error = "cannot create '" + path + "': " + std::strerror(errno);
      return std::nullopt;
    }
    const bool written = write_all(fd, bytes);
    // Saved before close, which may change errno; the message uses the write's errno when the
    // write failed, otherwise the close's.
    const int write_errno = errno;
    const bool closed = ::close(fd) == 0;
    if (!written || !closed) {
      error = "cannot write '" + path + "': " + std::strerror(written ? errno : write_errno);
      ::unlink(path.c_str());
      return std::nullopt;
    }
    return path;
  }
  error = "too many screenshots named " + base + "-N.png";
  return std::nullopt;
}

}  // namespace qz

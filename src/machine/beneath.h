// Opening a path beneath a directory that it must not leave: symbolic links are followed,
// but neither a link nor ".." may lead above the directory, so that a link an archive
// carries into a lesson's drive cannot make its names reach the rest of the host.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string_view>

namespace qz {

// A host file descriptor, closed when it goes.
class HostFd {
 public:
  HostFd() = default;
  explicit HostFd(int fd) : fd_(fd) {}
  HostFd(HostFd&& other) noexcept : fd_(other.release()) {}
  HostFd& operator=(HostFd&& other) noexcept;
  HostFd(const HostFd&) = delete;
  HostFd& operator=(const HostFd&) = delete;
  ~HostFd();

  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }
  // Gives the descriptor up without closing it.
  int release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_ = -1;
};

// How the path is walked: by the kernel (openat2 with RESOLVE_BENEATH), or component by
// component here (O_NOFOLLOW at each step, links read and walked in their place). Both
// refuse the same paths; the kernel's walk falls back to the hand walk where openat2 is
// missing (or forbidden to this process).
enum class BeneathWalk : uint8_t { Kernel, ByHand };

// Opens `relative` (components separated by "/"; "." for the directory itself) beneath
// the directory open as `root`, with openat's `flags` (O_CLOEXEC is added) and `mode` (for
// O_CREAT). A link or ".." that leads above `root`, and every absolute link, fails with
// EXDEV; more than 40 links on the way fail with ELOOP. Returns the descriptor, or -1 with
// errno set.
int open_beneath(int root, std::string_view relative, int flags, mode_t mode = 0,
                 BeneathWalk walk = BeneathWalk::Kernel);

}  // namespace qz

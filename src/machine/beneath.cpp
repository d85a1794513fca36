#include "machine/beneath.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#if __has_include(<linux/openat2.h>)
#include <linux/openat2.h>
#define QZ_HAVE_OPENAT2 1
#endif

#include <array>
#include <cerrno>
#include <climits>
#include <string>
#include <vector>

namespace qz {
namespace {

// As many links as the kernel follows in one path.
constexpr int MAX_LINKS = 40;
#ifdef QZ_HAVE_OPENAT2
// A walk the kernel gives up on because the tree moved while it walked is tried again.
constexpr int KERNEL_TRIES = 8;
#endif

// The components of a path, last first (so that the next one is taken from the back).
void push_components(std::vector<std::string>& pending, std::string_view path) {
  std::vector<std::string> in_order;
  std::size_t pos = 0;
  while (pos <= path.size()) {
    std::size_t end = path.find('/', pos);
    if (end == std::string_view::npos) end = path.size();
    if (end > pos) in_order.emplace_back(path.substr(pos, end - pos));
    pos = end + 1;
  }
  pending.insert(pending.end(), in_order.rbegin(), in_order.rend());
}

// Replaces the link open (O_PATH | O_NOFOLLOW) as `link` by its target's components.
bool take_link(int link, std::vector<std::string>& pending, int& links) {
  if (++links > MAX_LINKS) {
    errno = ELOOP;
    return false;
  }
  std::array<char, PATH_MAX> target;
  const ssize_t n = ::readlinkat(link, "", target.data(), target.size());
  if (n < 0) return false;
  if (n == 0 || std::size_t(n) == target.size()) {
    errno = n == 0 ? ENOENT : ENAMETOOLONG;
    return false;
  }
  if (target[0] == '/') {  // an absolute link leaves the directory whatever it names
    errno = EXDEV;
    return false;
  }
  push_components(pending, std::string_view(target.data(), std::size_t(n)));
  return true;
}

bool is_link(int fd) {
  struct stat st {};
  return ::fstat(fd, &st) == 0 && S_ISLNK(st.st_mode);
}

int open_by_hand(int root, std::string_view relative, int flags, mode_t mode) {
  flags |= O_CLOEXEC;
  std::vector<std::string> pending;
  push_components(pending, relative);
  std::vector<HostFd> below;  // the directories entered under `root`, innermost last
  const auto here = [&] { return below.empty() ? root : below.back().get(); };
  int links = 0;
  while (!pending.empty()) {
    const std::string name = std::move(pending.back());
    pending.pop_back();
    if (name == ".") continue;
    if (name == "..") {
      if (below.empty()) {
        errno = EXDEV;
        return -1;
      }
      below.pop_back();
      continue;
    }
    if (!pending.empty()) {
      // A directory on the way, or a link to walk in its place.
      HostFd step(::openat(here(), name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
      if (!step) return -1;
      struct stat st {};
      if (::fstat(step.get(), &st) != 0) return -1;
      if (S_ISLNK(st.st_mode)) {
        if (!take_link(step.get(), pending, links)) return -1;
      } else if (S_ISDIR(st.st_mode)) {
        below.push_back(std::move(step));
      } else {
        errno = ENOTDIR;
        return -1;
      }
      continue;
    }
    // The last component: opened as asked, unless it is a link.
    HostFd last(::openat(here(), name.c_str(), flags | O_NOFOLLOW, mode));
    if (last && !((flags & O_PATH) && is_link(last.get()))) return last.release();
    const int error = errno;
    if (!last) {
      // O_NOFOLLOW refuses a link with ELOOP (ENOTDIR where a directory was asked for).
      if (error != ELOOP && error != ENOTDIR) return -1;
      last = HostFd(::openat(here(), name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
      if (!last || !is_link(last.get())) {
        errno = error;
        return -1;
      }
    }
    if (!take_link(last.get(), pending, links)) return -1;
  }
  // The path ended at a directory ("." or ".." last, or a link to a directory).
  return ::openat(here(), ".", flags, mode);
}

int open_by_kernel(int root, std::string_view relative, int flags, mode_t mode) {
#ifndef QZ_HAVE_OPENAT2
  // A system without openat2 (the browser build's) has only the hand walk.
  return open_by_hand(root, relative, flags, mode);
#else
  const std::string path(relative);
  open_how how{};
  how.flags = uint64_t(unsigned(flags | O_CLOEXEC));
  how.mode = (flags & O_CREAT) ? mode : 0;
  how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
  for (int i = 0; i < KERNEL_TRIES; ++i) {
    const long fd = ::syscall(SYS_openat2, root, path.c_str(), &how, sizeof how);
    if (fd >= 0) return int(fd);
    if (errno != EAGAIN && errno != EINTR) break;
  }
  // Without openat2 (an older kernel, or a sandbox that forbids it) the hand walk does it.
  if (errno == ENOSYS || errno == EPERM || errno == EAGAIN) {
    return open_by_hand(root, relative, flags, mode);
  }
  return -1;
#endif
}

}  // namespace

HostFd& HostFd::operator=(HostFd&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.release();
  }
  return *this;
}

HostFd::~HostFd() {
  if (fd_ >= 0) ::close(fd_);
}

int open_beneath(int root, std::string_view relative, int flags, mode_t mode, BeneathWalk walk) {
  if (!relative.empty() && relative[0] == '/') {  // an absolute path is no path beneath
    errno = EXDEV;
    return -1;
  }
  if (relative.empty()) relative = ".";
  return walk == BeneathWalk::Kernel ? open_by_kernel(root, relative, flags, mode)
                                     : open_by_hand(root, relative, flags, mode);
}

}  // namespace qz

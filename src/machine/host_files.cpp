#include "machine/host_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace qz {
namespace {

constexpr mode_t NEW_FILE_MODE = 0644;

HostFd open_root(const HostPath& file) {
  return HostFd(::open(file.root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
}

// Opens a program's name beneath its root.
int open_confined(const HostPath& file, int flags, mode_t mode = 0) {
  const HostFd root = open_root(file);
  if (!root) return -1;
  return open_beneath(root.get(), file.below, flags, mode);
}

// A name DOS refuses stands for no file: every call fails as on a missing one.
bool refused(const HostPath& file) {
  if (!file.refused) return false;
  errno = ENOENT;
  return true;
}

// Refuses (closing it) a descriptor that is no regular file.
int only_regular(int fd) {
  if (fd < 0) return -1;
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    ::close(fd);
    return -1;
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    errno = S_ISDIR(st.st_mode) ? EISDIR : ENOENT;
    return -1;
  }
  return fd;
}

}  // namespace

bool host_kind_allowed(const struct stat& st) {
  return S_ISREG(st.st_mode) || S_ISDIR(st.st_mode);
}

int host_open_file(const HostPath& file, int flags) {
  if (refused(file)) return -1;
  if (!file.confined()) {
    const int fd = ::open(file.path.c_str(), flags | O_CLOEXEC, NEW_FILE_MODE);
    if (fd < 0) return -1;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
      ::close(fd);
      errno = EISDIR;
      return -1;
    }
    return fd;
  }
  // Opened without waiting (a FIFO waits for its other end, some devices for a carrier),
  // checked to be a regular file through the descriptor itself, and only then made to
  // wait on reads and writes as usual.
  const int fd = only_regular(open_confined(file, flags | O_NONBLOCK | O_NOCTTY, NEW_FILE_MODE));
  if (fd < 0) return -1;
  const int status = ::fcntl(fd, F_GETFL);
  if (status < 0 || ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

int host_open_directory(const HostPath& directory) {
  if (refused(directory)) return -1;
  if (!directory.confined()) {
    return ::open(directory.path.empty() ? "." : directory.path.c_str(),
                  O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  }
  return open_confined(directory, O_RDONLY | O_DIRECTORY);
}

bool host_stat(const HostPath& file, struct stat& st) {
  if (refused(file)) return false;
  if (!file.confined()) return !file.path.empty() && ::stat(file.path.c_str(), &st) == 0;
  const HostFd fd(open_confined(file, O_PATH));
  if (!fd || ::fstat(fd.get(), &st) != 0) return false;
  if (host_kind_allowed(st)) return true;
  errno = ENOENT;
  return false;
}

HostFd host_open_parent(const HostPath& file, std::string& last) {
  if (refused(file)) return HostFd();
  const std::string& path = file.confined() ? file.below : file.path;
  const std::size_t slash = path.find_last_of('/');
  last = slash == std::string::npos ? path : path.substr(slash + 1);
  std::string parent = slash == std::string::npos ? "." : path.substr(0, slash);
  if (parent.empty()) parent.assign(1, '/');  // a user's name in the host's root
  if (last.empty() || last == "." || last == "..") {
    errno = EACCES;
    return HostFd();
  }
  if (!file.confined()) return HostFd(::open(parent.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  HostPath up = file;
  up.below = parent;
  return HostFd(open_confined(up, O_PATH | O_DIRECTORY));
}

HostPath host_child(const HostPath& directory, std::string_view name) {
  HostPath child = directory;
  const auto append = [&](std::string& path) {
    if (path.empty() || path == ".") {
      path.assign(name);
    } else {
      if (path.back() != '/') path += '/';
      path.append(name);
    }
  };
  append(child.path);
  if (child.confined()) append(child.below);
  return child;
}

}  // namespace qz

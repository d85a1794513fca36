// DOS file services over host files. Every name goes through the DOS name rules first.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "machine/machine.h"

namespace qz {
namespace {

long retry_io(auto op) {
  for (;;) {
    long n = op();
    if (n >= 0 || errno != EINTR) return n;
  }
}

}  // namespace

int Machine::dos_open(std::string_view name, int access) {
  std::string path = names_.resolve(name);
  if (path.empty()) return -1;
  int flags = access == 1 ? O_WRONLY : access == 2 ? O_RDWR : O_RDONLY;
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return -1;
  for (int h = 0; h < MAX_HANDLES; ++h) {
    if (files_[h] >= 0) continue;
    int fd = ::open(path.c_str(), flags | O_CLOEXEC);
    if (fd < 0) return -1;
    files_[h] = fd;
    return h + 5;  // DOS keeps handles 0-4 for its standard devices
  }
  return -1;
}

int Machine::dos_create(std::string_view name) {
  std::string path = names_.resolve(name);
  if (path.empty()) return -1;
  for (int h = 0; h < MAX_HANDLES; ++h) {
    if (files_[h] >= 0) continue;
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return -1;
    files_[h] = fd;
    return h + 5;
  }
  return -1;
}

int Machine::dos_open_append(std::string_view name) {
  std::string path = names_.resolve(name);
  if (path.empty()) return -1;
  for (int h = 0; h < MAX_HANDLES; ++h) {
    if (files_[h] >= 0) continue;
    int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return -1;
    files_[h] = fd;
    return h + 5;
  }
  return -1;
}

namespace {
int host_fd(const std::array<int, 20>& files, int handle) {
  int h = handle - 5;
  if (h < 0 || h >= int(files.size())) return -1;
  return files[h];
}
}  // namespace

long Machine::dos_read(int handle, uint8_t* buffer, std::size_t count) {
  int fd = host_fd(files_, handle);
  if (fd < 0) return -1;
  std::size_t done = 0;
  while (done < count) {
    long n = retry_io([&] { return long(::read(fd, buffer + done, count - done)); });
    if (n < 0) return done > 0 ? long(done) : -1;
    if (n == 0) break;
    done += std::size_t(n);
  }
  return long(done);
}

long Machine::dos_write(int handle, const uint8_t* buffer, std::size_t count) {
  int fd = host_fd(files_, handle);
  if (fd < 0) return -1;
  std::size_t done = 0;
  while (done < count) {
    long n = retry_io([&] { return long(::write(fd, buffer + done, count - done)); });
    if (n <= 0) return done > 0 ? long(done) : -1;
    done += std::size_t(n);
  }
  return long(done);
}

long Machine::dos_seek(int handle, long offset, int whence) {
  int fd = host_fd(files_, handle);
  if (fd < 0) return -1;
  int w = whence == 1 ? SEEK_CUR : whence == 2 ? SEEK_END : SEEK_SET;
  off_t pos = ::lseek(fd, offset, w);
  return pos < 0 ? -1 : long(pos);
}

bool Machine::dos_truncate(int handle) {
  int fd = host_fd(files_, handle);
  if (fd < 0) return false;
  off_t pos = ::lseek(fd, 0, SEEK_CUR);
  return pos >= 0 && ::ftruncate(fd, pos) == 0;
}

void Machine::dos_take_back(int handle, std::size_t count) {
  const int fd = host_fd(files_, handle);
  if (fd < 0) return;
  const off_t end = ::lseek(fd, 0, SEEK_CUR);
  struct stat st {};
  if (end < off_t(count) || ::fstat(fd, &st) != 0 || st.st_size != end) return;
  if (::ftruncate(fd, end - off_t(count)) != 0) return;
}

bool Machine::dos_close(int handle) {
  int fd = host_fd(files_, handle);
  if (fd < 0) return false;
  files_[handle - 5] = -1;
  return ::close(fd) == 0;
}

bool Machine::dos_exists(std::string_view name) {
  std::string path = names_.resolve(name);
  struct stat st {};
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

}  // namespace qz

// DOS file services over host files and DOS's character devices. Every name goes through
// the DOS name rules first; a program's names open only regular files inside the drives
// (machine/host_files.h).
#include "machine/dos_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "machine/host_files.h"

namespace qz {
namespace {

long retry_io(auto op) {
  for (;;) {
    long n = op();
    if (n >= 0 || errno != EINTR) return n;
  }
}

// DOS keeps handles 0-4 for its standard devices; the handles it gives out start at 5.
constexpr int FIRST_HANDLE = 5;

}  // namespace

int DosFiles::free_handle_slot() const {
  for (int h = 0; h < MAX_HANDLES; ++h) {
    if (!files_[h].used()) return h;
  }
  return -1;
}

int DosFiles::open_handle(const HostPath& file, int flags) {
  if (file.path.empty()) return -1;
  const int slot = free_handle_slot();
  if (slot < 0) return -1;
  int fd = -1;  // a device needs no host file
  if (file.device == DosDevice::None) {
    fd = host_open_file(file, flags);
    if (fd < 0) return -1;
  }
  files_[slot] = {fd, file.device};
  return slot + FIRST_HANDLE;
}

int DosFiles::open(const HostPath& file, int access) {
  // Only a file that exists (never a folder): the host refuses to create one here.
  return open_handle(file, access == 1 ? O_WRONLY : access == 2 ? O_RDWR : O_RDONLY);
}

int DosFiles::create(const HostPath& file) {
  return open_handle(file, O_RDWR | O_CREAT | O_TRUNC);
}

int DosFiles::open_append(const HostPath& file) {
  return open_handle(file, O_WRONLY | O_APPEND | O_CREAT);
}

DosDevice DosFiles::device(int handle) const {
  const int h = handle - FIRST_HANDLE;
  if (h < 0 || h >= MAX_HANDLES) return DosDevice::None;
  return files_[h].device;
}

DosFiles::OpenFile* DosFiles::open_file(int handle) {
  const int h = handle - FIRST_HANDLE;
  if (h < 0 || h >= MAX_HANDLES || !files_[h].used()) return nullptr;
  return &files_[h];
}

long DosFiles::read(int handle, uint8_t* buffer, std::size_t count) {
  auto* f = open_file(handle);
  if (!f) return -1;
  switch (f->device) {
    case DosDevice::Console:
      return console_read(buffer, count);
    case DosDevice::None:
      break;
    default:
      return 0;  // the null device, the printer and an empty serial port give nothing
  }
  std::size_t done = 0;
  while (done < count) {
    long n = retry_io([&] { return long(::read(f->fd, buffer + done, count - done)); });
    if (n < 0) return done > 0 ? long(done) : -1;
    if (n == 0) break;
    done += std::size_t(n);
  }
  return long(done);
}

long DosFiles::write(int handle, const uint8_t* buffer, std::size_t count) {
  auto* f = open_file(handle);
  if (!f) return -1;
  switch (f->device) {
    case DosDevice::Console:
      for (std::size_t i = 0; i < count; ++i) display_out(buffer[i]);
      return long(count);
    case DosDevice::Printer:
      for (std::size_t i = 0; i < count; ++i) printer_out(buffer[i]);
      return long(count);
    case DosDevice::Null:
    case DosDevice::Serial:  // nothing is attached to the port: the bytes are gone
      return long(count);
    case DosDevice::None:
      break;
  }
  std::size_t done = 0;
  while (done < count) {
    long n = retry_io([&] { return long(::write(f->fd, buffer + done, count - done)); });
    if (n <= 0) return done > 0 ? long(done) : -1;
    done += std::size_t(n);
  }
  return long(done);
}

long DosFiles::seek(int handle, long offset, int whence) {
  auto* f = open_file(handle);
  if (!f) return -1;
  if (f->device != DosDevice::None) return 0;  // a device has no position
  int w = whence == 1 ? SEEK_CUR : whence == 2 ? SEEK_END : SEEK_SET;
  off_t pos = ::lseek(f->fd, offset, w);
  return pos < 0 ? -1 : long(pos);
}

void DosFiles::take_back(int handle, std::size_t count) {
  const OpenFile* f = open_file(handle);
  if (!f || f->fd < 0) return;  // what a device took cannot be taken back
  const int fd = f->fd;
  const off_t end = ::lseek(fd, 0, SEEK_CUR);
  struct stat st {};
  if (end < off_t(count) || ::fstat(fd, &st) != 0 || st.st_size != end) return;
  if (::ftruncate(fd, end - off_t(count)) != 0) return;
}

bool DosFiles::close(int handle) {
  auto* f = open_file(handle);
  if (!f) return false;
  const int fd = f->fd;
  *f = {};
  return fd < 0 || ::close(fd) == 0;
}

bool DosFiles::exists(const HostPath& file) {
  if (file.device != DosDevice::None) return true;  // devices are in every directory
  struct stat st {};
  return host_stat(file, st) && !S_ISDIR(st.st_mode);
}

DosFiles::~DosFiles() {
  for (const OpenFile& f : files_) {
    if (f.fd >= 0) ::close(f.fd);
  }
  if (printer_fd_ >= 0) ::close(printer_fd_);
}

}  // namespace qz

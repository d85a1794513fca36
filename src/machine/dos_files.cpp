// DOS file services over host files and DOS's character devices. Every name goes through
// the DOS name rules first; a program's names open only regular files inside the drives
// (machine/host_files.h).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "machine/host_files.h"
#include "machine/machine.h"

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

int Machine::free_handle_slot() const {
  for (int h = 0; h < MAX_HANDLES; ++h) {
    if (!files_[h].used()) return h;
  }
  return -1;
}

int Machine::open_handle(const HostPath& file, int flags) {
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

int Machine::dos_open(const HostPath& file, int access) {
  // Only a file that exists (never a folder): the host refuses to create one here.
  return open_handle(file, access == 1 ? O_WRONLY : access == 2 ? O_RDWR : O_RDONLY);
}

int Machine::dos_create(const HostPath& file) {
  return open_handle(file, O_RDWR | O_CREAT | O_TRUNC);
}

int Machine::dos_open_append(const HostPath& file) {
  return open_handle(file, O_WRONLY | O_APPEND | O_CREAT);
}

DosDevice Machine::dos_device(int handle) const {
  const int h = handle - FIRST_HANDLE;
  if (h < 0 || h >= MAX_HANDLES) return DosDevice::None;
  return files_[h].device;
}

Machine::OpenFile* Machine::open_file(int handle) {
  const int h = handle - FIRST_HANDLE;
  if (h < 0 || h >= MAX_HANDLES || !files_[h].used()) return nullptr;
  return &files_[h];
}

long Machine::dos_read(int handle, uint8_t* buffer, std::size_t count) {
  auto* f = open_file(handle);
  if (!f) return -1;
  switch (f->device) {
    case DosDevice::Console:
      return dos_console_read(buffer, count);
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

long Machine::dos_write(int handle, const uint8_t* buffer, std::size_t count) {
  auto* f = open_file(handle);
  if (!f) return -1;
  switch (f->device) {
    case DosDevice::Console:
      for (std::size_t i = 0; i < count; ++i) dos_display_out(buffer[i]);
      return long(count);
    case DosDevice::Printer:
      for (std::size_t i = 0; i < count; ++i) dos_printer_out(buffer[i]);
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

long Machine::dos_seek(int handle, long offset, int whence) {
  auto* f = open_file(handle);
  if (!f) return -1;
  if (f->device != DosDevice::None) return 0;  // a device has no position
  int w = whence == 1 ? SEEK_CUR : whence == 2 ? SEEK_END : SEEK_SET;
  off_t pos = ::lseek(f->fd, offset, w);
  return pos < 0 ? -1 : long(pos);
}

void Machine::dos_take_back(int handle, std::size_t count) {
  const OpenFile* f = open_file(handle);
  if (!f || f->fd < 0) return;  // what a device took cannot be taken back
  const int fd = f->fd;
  const off_t end = ::lseek(fd, 0, SEEK_CUR);
  struct stat st {};
  if (end < off_t(count) || ::fstat(fd, &st) != 0 || st.st_size != end) return;
  if (::ftruncate(fd, end - off_t(count)) != 0) return;
}

bool Machine::dos_close(int handle) {
  auto* f = open_file(handle);
  if (!f) return false;
  const int fd = f->fd;
  *f = {};
  return fd < 0 || ::close(fd) == 0;
}

bool Machine::dos_exists(const HostPath& file) {
  if (file.device != DosDevice::None) return true;  // devices are in every directory
  struct stat st {};
  return host_stat(file, st) && !S_ISDIR(st.st_mode);
}

}  // namespace qz

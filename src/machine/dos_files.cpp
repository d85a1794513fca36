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

// What a host call's failure is to DOS: a missing file is a missing path when the
// directory that should hold it is missing too.
DosError error_of(int error, const HostPath& file) {
  switch (error) {
    case ENOENT:
    case ENOTDIR:
    case ELOOP:
    case EXDEV: {
      std::string last;
      return host_open_parent(file, last) ? DosError::FileNotFound : DosError::PathNotFound;
    }
    case EMFILE:
    case ENFILE:
      return DosError::TooManyOpenFiles;
    default:
      return DosError::AccessDenied;
  }
}

}  // namespace

DosFiles::DosFiles(Machine& m, DosNames& names) : m_(m), names_(names) {
  // The standard handles, open from the start.
  files_[0].device = DosDevice::Console;
  files_[1].device = DosDevice::Console;
  files_[2].device = DosDevice::Console;
  files_[3].device = DosDevice::Serial;
  files_[4].device = DosDevice::Printer;
}

int DosFiles::free_handle_slot() const {
  for (int h = 0; h < MAX_HANDLES; ++h) {
    if (!files_[h].used()) return h;
  }
  return -1;
}

int DosFiles::open_handle(const HostPath& file, int flags) {
  if (file.path.empty() && file.device == DosDevice::None) {
    last_error_ = file.refused ? error_of(ENOENT, file) : DosError::FileNotFound;
    return -1;
  }
  const int slot = free_handle_slot();
  if (slot < 0) {
    last_error_ = DosError::TooManyOpenFiles;
    return -1;
  }
  int fd = -1;  // a device needs no host file
  if (file.device == DosDevice::None) {
    fd = host_open_file(file, flags);
    if (fd < 0) {
      last_error_ = error_of(errno, file);
      return -1;
    }
  }
  files_[slot] = {fd, file.device};
  last_error_ = DosError::None;
  return slot;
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
  if (handle < 0 || handle >= MAX_HANDLES) return DosDevice::None;
  return files_[handle].device;
}

bool DosFiles::is_open(int handle) const {
  return handle >= 0 && handle < MAX_HANDLES && files_[handle].used();
}

DosFiles::OpenFile* DosFiles::open_file(int handle) {
  if (!is_open(handle)) return nullptr;
  return &files_[handle];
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
  if (!f) {
    last_error_ = DosError::InvalidHandle;
    return false;
  }
  const int fd = f->fd;
  *f = {};
  last_error_ = DosError::None;
  return fd < 0 || ::close(fd) == 0;
}

bool DosFiles::truncate(int handle) {
  const OpenFile* f = open_file(handle);
  if (!f) return false;
  if (f->fd < 0) return true;  // a device has no length
  const off_t at = ::lseek(f->fd, 0, SEEK_CUR);
  return at >= 0 && ::ftruncate(f->fd, at) == 0;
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

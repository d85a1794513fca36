// DOS's directory services over host directories: make, remove and change directories,
// delete and rename files, find the entries that match a wildcard, and the free space. All
// names are the program's and stay inside the drives: each is reached beneath its drive's
// directory, and the host's *at calls work in the directory so reached.
#include "machine/dos_directories.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <ctime>
#include <memory>

#include "machine/dos_names.h"
#include "machine/dos_wildcards.h"
#include "machine/host_files.h"
#include "machine/machine.h"

namespace qz {
namespace {

// The most free space a DOS disk reports (65535 clusters of 32 KiB).
constexpr uint64_t MAX_FREE_SPACE = 65535ull * 32768;

DosDirEntry entry_from(std::string name, const struct stat& st) {
  DosDirEntry e;
  e.name = std::move(name);
  e.directory = S_ISDIR(st.st_mode);
  e.size = e.directory ? 0 : uint32_t(std::min<uint64_t>(uint64_t(st.st_size), 0xFFFFFFFFu));
  std::tm local{};
  const std::time_t t = st.st_mtime;
  if (localtime_r(&t, &local)) {
    // DOS dates run from 1980 to 2107.
    e.year = uint16_t(std::clamp(local.tm_year + 1900, 1980, 2107));
    e.month = uint8_t(local.tm_mon + 1);
    e.day = uint8_t(local.tm_mday);
    e.hour = uint8_t(local.tm_hour);
    e.minute = uint8_t(local.tm_min);
  }
  return e;
}

bool less_ignoring_case(const DosDirEntry& a, const DosDirEntry& b) {
  return std::lexicographical_compare(a.name.begin(), a.name.end(), b.name.begin(), b.name.end(),
                                      [](char x, char y) {
                                        return std::tolower(static_cast<unsigned char>(x)) <
                                               std::tolower(static_cast<unsigned char>(y));
                                      });
}

}  // namespace

DosError DosDirectories::make_directory(std::string_view name) {
  const DosLocation where = names_.locate(name);
  if (where.components.empty()) return DosError::AccessDenied;  // the drive's root exists
  std::string last;
  const HostFd parent = host_open_parent(names_.host_file(where), last);
  return parent && ::mkdirat(parent.get(), last.c_str(), 0755) == 0 ? DosError::None
                                                                    : DosError::AccessDenied;
}

DosError DosDirectories::remove_directory(std::string_view name) {
  const DosLocation where = names_.locate(name);
  if (where.components.empty()) return DosError::AccessDenied;
  const DosLocation current = names_.current_directory(where.drive);
  if (current.components.size() >= where.components.size() &&
      std::equal(where.components.begin(), where.components.end(), current.components.begin())) {
    return DosError::CurrentDirectory;
  }
  const HostPath directory = names_.host_file(where);
  struct stat st {};
  if (!host_stat(directory, st) || !S_ISDIR(st.st_mode)) return DosError::PathNotFound;
  std::string last;
  const HostFd parent = host_open_parent(directory, last);
  return parent && ::unlinkat(parent.get(), last.c_str(), AT_REMOVEDIR) == 0
             ? DosError::None
             : DosError::AccessDenied;
}

DosError DosDirectories::change_directory(std::string_view name) {
  return names_.change_directory(name) ? DosError::None : DosError::PathNotFound;
}

// A name is deleted or renamed only when it stands for something the program may see (a link
// that leads out of the drive is a missing file); the entry itself goes, never a link's
// target.
DosError DosDirectories::delete_file(std::string_view name) {
  const HostPath file = names_.resolve(name);
  if (file.device != DosDevice::None) return DosError::AccessDenied;
  struct stat st {};
  if (file.path.empty() || !host_stat(file, st)) return DosError::FileNotFound;
  if (S_ISDIR(st.st_mode)) return DosError::AccessDenied;
  std::string last;
  const HostFd parent = host_open_parent(file, last);
  return parent && ::unlinkat(parent.get(), last.c_str(), 0) == 0 ? DosError::None
                                                                  : DosError::AccessDenied;
}

DosError DosDirectories::rename(std::string_view from, std::string_view to) {
  const DosLocation a = names_.locate(from), b = names_.locate(to);
  if (a.drive != b.drive) return DosError::NotSameDevice;
  if (names_.device_of(from) != DosDevice::None || names_.device_of(to) != DosDevice::None) {
    return DosError::AccessDenied;
  }
  const HostPath source = names_.host_file(a), target = names_.host_file(b);
  struct stat st {};
  if (a.components.empty() || !host_stat(source, st)) return DosError::FileNotFound;
  if (b.components.empty()) return DosError::AccessDenied;
  std::string source_last, target_last;
  const HostFd source_parent = host_open_parent(source, source_last);
  const HostFd target_parent = host_open_parent(target, target_last);
  if (!source_parent || !target_parent) return DosError::AccessDenied;
  // DOS never renames over an existing file (the host would replace it).
  if (::fstatat(target_parent.get(), target_last.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
    return DosError::AccessDenied;
  }
  return ::renameat(source_parent.get(), source_last.c_str(), target_parent.get(),
                    target_last.c_str()) == 0
             ? DosError::None
             : DosError::AccessDenied;
}

std::optional<std::vector<DosDirEntry>> DosDirectories::find(std::string_view pattern) {
  const HostPath directory = names_.host_file(names_.locate(dos_directory_part(pattern)));
  const std::string_view wanted = dos_last_component(pattern);
  HostFd dir_fd(host_open_directory(directory));
  const std::unique_ptr<DIR, int (*)(DIR*)> d(dir_fd ? ::fdopendir(dir_fd.get()) : nullptr,
                                              ::closedir);
  if (!d) return std::nullopt;
  dir_fd.release();
  std::vector<DosDirEntry> found;
  while (dirent* e = ::readdir(d.get())) {
    m_.stop_point();  // a directory may be as large as its disk allows
    const std::string_view name = e->d_name;
    if (name.empty() || name[0] == '.') continue;  // ".", ".." and the host's hidden files
    if (!dos_wildcard_match(wanted, name)) continue;
    // A link is looked at where it leads: left out when that is outside the drive, nowhere
    // (a dangling link), or not a file or directory, as every such entry is.
    struct stat st {};
    if (::fstatat(::dirfd(d.get()), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (S_ISLNK(st.st_mode) && !host_stat(host_child(directory, name), st)) continue;
    if (!host_kind_allowed(st)) continue;
    found.push_back(entry_from(std::string(name), st));
  }
  std::sort(found.begin(), found.end(), less_ignoring_case);
  return found;
}

std::optional<DosDirEntry> DosDirectories::file_info(std::string_view name) {
  const DosLocation where = names_.locate(name);
  struct stat st {};
  if (!host_stat(names_.host_file(where), st)) return std::nullopt;
  return entry_from(where.components.empty() ? std::string() : where.components.back(), st);
}

bool DosDirectories::same_file(std::string_view a, std::string_view b) {
  const HostPath x = names_.resolve(a), y = names_.resolve(b);
  if (x.device != DosDevice::None || y.device != DosDevice::None) return false;
  struct stat sa {
  }, sb{};
  return host_stat(x, sa) && host_stat(y, sb) && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

uint64_t DosDirectories::free_space(char drive) {
  const std::string root = names_.host_path(DosLocation{drive, {}});
  struct statvfs vfs {};
  if (::statvfs(root.c_str(), &vfs) != 0) return 0;
  return std::min<uint64_t>(uint64_t(vfs.f_bavail) * vfs.f_frsize, MAX_FREE_SPACE);
}

}  // namespace qz

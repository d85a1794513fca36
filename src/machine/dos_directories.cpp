// DOS's directory services over host directories: make, remove and change directories,
// delete and rename files, find the entries that match a wildcard, and the free space. All
// names are the program's and stay inside the drives.
#include <dirent.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <ctime>
#include <memory>

#include "machine/dos_wildcards.h"
#include "machine/machine.h"

namespace qz {
namespace {

// The most free space a DOS disk reports (65535 clusters of 32 KiB).
constexpr uint64_t MAX_FREE_SPACE = 65535ull * 32768;

bool host_stat(const std::string& path, struct stat& st) {
  return ::stat(path.c_str(), &st) == 0;
}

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

DosError Machine::dos_make_directory(std::string_view name) {
  const DosLocation where = names_.locate(name);
  if (where.components.empty()) return DosError::AccessDenied;  // the drive's root exists
  return ::mkdir(names_.host_path(where).c_str(), 0755) == 0 ? DosError::None
                                                             : DosError::AccessDenied;
}

DosError Machine::dos_remove_directory(std::string_view name) {
  const DosLocation where = names_.locate(name);
  if (where.components.empty()) return DosError::AccessDenied;
  const DosLocation current = names_.current_directory(where.drive);
  if (current.components.size() >= where.components.size() &&
      std::equal(where.components.begin(), where.components.end(), current.components.begin())) {
    return DosError::CurrentDirectory;
  }
  struct stat st {};
  const std::string path = names_.host_path(where);
  if (!host_stat(path, st) || !S_ISDIR(st.st_mode)) return DosError::PathNotFound;
  return ::rmdir(path.c_str()) == 0 ? DosError::None : DosError::AccessDenied;
}

DosError Machine::dos_change_directory(std::string_view name) {
  return names_.change_directory(name) ? DosError::None : DosError::PathNotFound;
}

DosError Machine::dos_delete(std::string_view name) {
  const HostPath file = names_.resolve(name);
  if (file.device != DosDevice::None) return DosError::AccessDenied;
  struct stat st {};
  if (file.path.empty() || ::lstat(file.path.c_str(), &st) != 0) return DosError::FileNotFound;
  if (S_ISDIR(st.st_mode)) return DosError::AccessDenied;
  return ::unlink(file.path.c_str()) == 0 ? DosError::None : DosError::AccessDenied;
}

DosError Machine::dos_rename(std::string_view from, std::string_view to) {
  const DosLocation a = names_.locate(from), b = names_.locate(to);
  if (a.drive != b.drive) return DosError::NotSameDevice;
  if (names_.device_of(from) != DosDevice::None || names_.device_of(to) != DosDevice::None) {
    return DosError::AccessDenied;
  }
  const std::string source = names_.host_path(a), target = names_.host_path(b);
  struct stat st {};
  if (a.components.empty() || ::lstat(source.c_str(), &st) != 0) return DosError::FileNotFound;
  // DOS never renames over an existing file (the host would replace it).
  if (b.components.empty() || ::lstat(target.c_str(), &st) == 0) return DosError::AccessDenied;
  return std::rename(source.c_str(), target.c_str()) == 0 ? DosError::None : DosError::AccessDenied;
}

std::optional<std::vector<DosDirEntry>> Machine::dos_find(std::string_view pattern) {
  const std::string dir = names_.host_path(names_.locate(dos_directory_part(pattern)));
  const std::string_view wanted = dos_last_component(pattern);
  const std::unique_ptr<DIR, int (*)(DIR*)> d(::opendir(dir.c_str()), ::closedir);
  if (!d) return std::nullopt;
  std::vector<DosDirEntry> found;
  while (dirent* e = ::readdir(d.get())) {
    stop_point();  // a directory may be as large as its disk allows
    const std::string_view name = e->d_name;
    if (name.empty() || name[0] == '.') continue;  // ".", ".." and the host's hidden files
    if (!dos_wildcard_match(wanted, name)) continue;
    struct stat st {};
    if (!host_stat(dir + "/" + std::string(name), st)) continue;  // a dangling link
    found.push_back(entry_from(std::string(name), st));
  }
  std::sort(found.begin(), found.end(), less_ignoring_case);
  return found;
}

std::optional<DosDirEntry> Machine::dos_file_info(std::string_view name) {
  const DosLocation where = names_.locate(name);
  struct stat st {};
  if (!host_stat(names_.host_path(where), st)) return std::nullopt;
  return entry_from(where.components.empty() ? std::string() : where.components.back(), st);
}

bool Machine::dos_same_file(std::string_view a, std::string_view b) {
  const HostPath x = names_.resolve(a), y = names_.resolve(b);
  if (x.device != DosDevice::None || y.device != DosDevice::None) return false;
  struct stat sa {
  }, sb{};
  return host_stat(x.path, sa) && host_stat(y.path, sb) && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

uint64_t Machine::dos_free_space(char drive) {
  const std::string root = names_.host_path(DosLocation{drive, {}});
  struct statvfs vfs {};
  if (::statvfs(root.c_str(), &vfs) != 0) return 0;
  return std::min<uint64_t>(uint64_t(vfs.f_bavail) * vfs.f_frsize, MAX_FREE_SPACE);
}

}  // namespace qz

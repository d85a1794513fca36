#include "machine/dos_names.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>

#include "machine/dos_wildcards.h"
#include "machine/host_files.h"

namespace qz {
namespace {

bool exists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

bool is_separator(char c) {
  return c == '/' || c == '\\';
}

// dir + "/" + name, without doubling a separator (built by appending, which also keeps
// GCC 12's overlap warning quiet).
std::string join(const std::string& dir, std::string_view name) {
  std::string out = dir;
  if (!out.empty() && out.back() != '/') out += '/';
  out.append(name);
  return out;
}

bool same_ignoring_case(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

// The entry of the directory open as `dir` that matches `name`: the exact name when it
// exists, otherwise the first (in sorted order, so the choice is stable) that differs only
// in case.
std::string match_in(int dir, const std::string& name) {
  struct stat st {};
  if (dir < 0 || ::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) return name;
  HostFd listing(::openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  DIR* d = listing ? ::fdopendir(listing.get()) : nullptr;
  if (!d) return name;
  listing.release();
  std::vector<std::string> candidates;
  while (dirent* e = ::readdir(d)) {
    if (same_ignoring_case(e->d_name, name)) candidates.emplace_back(e->d_name);
  }
  ::closedir(d);
  if (candidates.empty()) return name;
  return *std::min_element(candidates.begin(), candidates.end());
}

// The user's names: the entry of the host directory `dir` that matches `name`.
std::string match_component(const std::string& dir, const std::string& name) {
  if (name == "." || name == "..") return name;
  const HostFd d(::open(dir.empty() ? "." : dir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  return match_in(d.get(), name);
}

int drive_index(char letter) {
  const int c = std::toupper(static_cast<unsigned char>(letter));
  return c >= 'A' && c <= 'Z' ? c - 'A' : -1;
}

bool has_drive(std::string_view name) {
  return name.size() >= 2 && name[1] == ':' && drive_index(name[0]) >= 0;
}

// The name up to its first zero byte (nothing after it can be part of a DOS name), without
// the blanks at its end, which DOS's names never hold.
std::string_view up_to_zero(std::string_view name) {
  name = name.substr(0, name.find('\0'));
  while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
  return name;
}

// Calls `each` with every non-empty component of a name, in order.
template <typename Each>
void for_each_component(std::string_view name, Each each) {
  std::size_t pos = 0;
  while (pos < name.size()) {
    std::size_t end = pos;
    while (end < name.size() && !is_separator(name[end])) ++end;
    if (end > pos) each(name.substr(pos, end - pos));
    pos = end + 1;
  }
}

std::string path_below(const std::string& base, const std::vector<std::string>& components) {
  std::string path = base;
  for (const auto& c : components) path = join(path, c);
  if (path.empty()) path.assign(1, '.');
  return path;
}

// A program's path below `base`: its root and the components below it.
HostPath confined_path(const std::string& base, const std::vector<std::string>& components) {
  HostPath file;
  file.path = path_below(base, components);
  file.root = base.empty() ? "." : base;
  file.below = path_below("", components);
  return file;
}

// Walks a program's components below `base`: "." stays, ".." goes up but never above
// `base`, and each other component, cut to 8.3, is matched against the directory it lies
// in, which is reached beneath `base` as the file itself will be. False when a component is
// no DOS name.
bool walk_inside(const std::string& base, std::vector<std::string>& components,
                 std::string_view name) {
  const HostFd root(::open(base.empty() ? "." : base.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  bool valid = true;
  for_each_component(name, [&](std::string_view c) {
    if (!valid || c == ".") return;
    if (c == "..") {
      if (!components.empty()) components.pop_back();
      return;
    }
    const auto cut = dos_cut_name(c);
    if (!cut) {
      valid = false;
      return;
    }
    const HostFd dir(
        root ? open_beneath(root.get(), path_below("", components), O_PATH | O_DIRECTORY) : -1);
    components.push_back(match_in(dir.get(), *cut));
  });
  return valid;
}

HostPath refused_path() {
  HostPath file;
  file.refused = true;
  return file;
}

}  // namespace

DosNames::DosNames() = default;

void DosNames::map_drive(char letter, std::string directory) {
  const int i = drive_index(letter);
  if (i >= 0) drives_[i] = std::move(directory);
}

std::string DosNames::drive_directory(char letter) const {
  const int i = drive_index(letter);
  if (i < 0) return {};
  return drives_[i].empty() ? drives_['C' - 'A'] : drives_[i];
}

bool DosNames::set_current_drive(char letter) {
  if (drive_index(letter) < 0) return false;
  current_drive_ = char(std::toupper(static_cast<unsigned char>(letter)));
  return true;
}

DosLocation DosNames::current_directory(char drive) const {
  const int i = drive_index(drive);
  if (i < 0) return {current_drive_, current_[current_drive_ - 'A']};
  return {char('A' + i), current_[i]};
}

DosLocation DosNames::locate(std::string_view name) const {
  name = up_to_zero(name);
  DosLocation where;
  where.drive = current_drive_;
  if (has_drive(name)) {
    where.drive = char(std::toupper(static_cast<unsigned char>(name[0])));
    name.remove_prefix(2);
  }
  if (name.empty() || !is_separator(name[0])) where.components = current_[where.drive - 'A'];
  where.refused = !walk_inside(drive_directory(where.drive), where.components, name);
  return where;
}

std::string DosNames::host_path(const DosLocation& where) const {
  return path_below(drive_directory(where.drive), where.components);
}

HostPath DosNames::host_file(const DosLocation& where) const {
  if (where.refused) return refused_path();
  return confined_path(drive_directory(where.drive), where.components);
}

std::string DosNames::dos_form(const DosLocation& where) {
  std::string out{where.drive, ':'};
  if (where.components.empty()) out += '\\';
  for (const auto& c : where.components) {
    out += '\\';
    for (char ch : c) out += char(std::toupper(static_cast<unsigned char>(ch)));
  }
  return out;
}

DosDevice DosNames::device_of(std::string_view name) {
  name = up_to_zero(name);
  if (!name.empty() && name.back() == ':') name.remove_suffix(1);
  const std::size_t last = name.find_last_of("/\\:");
  if (last != std::string_view::npos) name.remove_prefix(last + 1);
  name = name.substr(0, name.find('.'));
  struct Known {
    const char* name;
    DosDevice device;
  };
  static constexpr Known DEVICES[] = {
      {"con", DosDevice::Console},  {"nul", DosDevice::Null},   {"prn", DosDevice::Printer},
      {"lpt1", DosDevice::Printer}, {"aux", DosDevice::Serial}, {"com1", DosDevice::Serial},
  };
  for (const Known& d : DEVICES) {
    if (same_ignoring_case(name, d.name)) return d.device;
  }
  return DosDevice::None;
}

bool DosNames::change_directory(std::string_view name) {
  DosLocation where = locate(name);
  struct stat st {};
  if (where.refused || !host_stat(host_file(where), st) || !S_ISDIR(st.st_mode)) return false;
  current_[where.drive - 'A'] = std::move(where.components);
  return true;
}

HostPath DosNames::resolve(std::string_view name, NameOwner owner) const {
  name = up_to_zero(name);
  if (name.empty()) return {};
  if (owner == NameOwner::User) return {resolve_user(name), DosDevice::None, {}, {}};
  if (DosDevice d = device_of(name); d != DosDevice::None) return {std::string(name), d, {}, {}};
  return host_file(locate(name));
}

HostPath DosNames::resolve_in(std::string_view user_directory, std::string_view name) const {
  name = up_to_zero(name);
  if (name.empty()) return {};
  if (DosDevice d = device_of(name); d != DosDevice::None) return {std::string(name), d, {}, {}};
  const std::string base = resolve_user(user_directory.empty() ? "\\" : user_directory);
  std::vector<std::string> components;
  if (!walk_inside(base, components, name)) return refused_path();
  return confined_path(base, components);
}

// The user's names keep the host's meaning of every component, ".." included.
std::string DosNames::resolve_user(std::string_view name) const {
  std::string base;
  if (has_drive(name)) {
    base = drive_directory(name[0]);
    name.remove_prefix(2);
  } else if (!name.empty() && is_separator(name[0])) {
    // A rooted name without a drive: a host absolute path when its first directory exists
    // on the host (so "/home/me/lesson" works), else the root of the default drive.
    auto rest = name.substr(1);
    auto first = rest.substr(0, rest.find_first_of("/\\"));
    if (!first.empty() && exists(join("/", first))) {
      base.assign(1, '/');
    } else {
      base = drive_directory('C');
    }
  } else {
    base = drive_directory('C');
  }
  std::string path = base;
  for_each_component(
      name, [&](std::string_view c) { path = join(path, match_component(path, std::string(c))); });
  if (path.empty()) path.assign(1, '.');
  return path;
}

std::string dos_directory_part(std::string_view name) {
  const std::size_t last = name.find_last_of("/\\");
  if (last != std::string_view::npos) return std::string(name.substr(0, last + 1));
  if (has_drive(name)) return std::string(name.substr(0, 2));
  return {};
}

std::string_view dos_last_component(std::string_view name) {
  const std::size_t last = name.find_last_of("/\\:");
  return last == std::string_view::npos ? name : name.substr(last + 1);
}

}  // namespace qz

#include "machine/dos_names.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <vector>

namespace qz {
namespace {

bool exists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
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

// The entry of `dir` that matches `name`: the exact name when it exists, otherwise the
// first (in sorted order, so the choice is stable) that differs only in case.
std::string match_component(const std::string& dir, const std::string& name) {
  if (name == "." || name == ".." || exists(join(dir, name))) return name;
  DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
  if (!d) return name;
  std::vector<std::string> candidates;
  while (dirent* e = ::readdir(d)) {
    if (same_ignoring_case(e->d_name, name)) candidates.emplace_back(e->d_name);
  }
  ::closedir(d);
  if (candidates.empty()) return name;
  return *std::min_element(candidates.begin(), candidates.end());
}

}  // namespace

DosNames::DosNames() = default;

void DosNames::map_drive(char letter, std::string directory) {
  drives_[char(std::toupper(static_cast<unsigned char>(letter)))] = std::move(directory);
}

std::string DosNames::drive_directory(char letter) const {
  auto it = drives_.find(char(std::toupper(static_cast<unsigned char>(letter))));
  return it == drives_.end() ? std::string() : it->second;  // "" = the working directory
}

std::string DosNames::resolve(std::string_view name) const {
  if (name.empty()) return {};
  std::string base;
  bool has_drive =
      name.size() >= 2 && name[1] == ':' && std::isalpha(static_cast<unsigned char>(name[0]));
  if (has_drive) {
    base = drive_directory(name[0]);
    name.remove_prefix(2);
  } else if (name[0] == '/' || name[0] == '\\') {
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
  std::size_t pos = 0;
  while (pos <= name.size()) {
    std::size_t end = name.find_first_of("/\\", pos);
    if (end == std::string_view::npos) end = name.size();
    std::string component(name.substr(pos, end - pos));
    pos = end + 1;
    if (component.empty()) continue;
    path = join(path, match_component(path, component));
  }
  if (path.empty()) path.assign(1, '.');
  return path;
}

}  // namespace qz

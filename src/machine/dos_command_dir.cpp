// DIR: the entries of a directory that match a name, in DOS's listing layout. Each line is
// 38 characters, so that a listing fits the 40 columns of the lesson's default screen:
//
//    Volume in drive C has no label
//    Directory of C:\LESSONS
//
//   .               <DIR>  03-12-94 10:15a
//   UNIT1    QZX      1234 03-12-94 10:15a
//           2 file(s)       1234 bytes
//                     2147450880 bytes free
//
// Entries are sorted by name (a host directory has no order of its own to show).
#include <algorithm>
#include <cstdio>

#include "machine/dos_commands.h"
#include "machine/dos_directories.h"
#include "machine/dos_wildcards.h"
#include "machine/machine.h"

namespace qz {
namespace {

using namespace dos_command;

struct NameParts {
  std::string base, ext;
};

NameParts split_for_listing(std::string_view name) {
  if (name == "." || name == "..") return {std::string(name), {}};
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return {upper(name), {}};
  return {upper(name.substr(0, dot)), upper(name.substr(dot + 1))};
}

std::string padded(std::string s, std::size_t width) {
  if (s.size() < width) s.append(width - s.size(), ' ');
  return s;
}

std::string listing_line(const DosDirEntry& e) {
  const NameParts n = split_for_listing(e.name);
  const std::string size = e.directory ? "    <DIR> " : right_aligned(e.size, 10);
  const int hour12 = e.hour % 12 == 0 ? 12 : e.hour % 12;
  char stamp[24];
  std::snprintf(stamp, sizeof stamp, "%02u-%02u-%02u %2d:%02u%c", unsigned(e.month),
                unsigned(e.day), unsigned(e.year % 100), hour12, unsigned(e.minute),
                e.hour < 12 ? 'a' : 'p');
  return padded(n.base, 8) + " " + padded(n.ext, 3) + size + " " + stamp;
}

std::string wide_item(const DosDirEntry& e) {
  if (e.directory) return padded("[" + upper(e.name) + "]", 16);
  const NameParts n = split_for_listing(e.name);
  return padded(padded(n.base, 8) + " " + n.ext, 16);
}

}  // namespace

void dir_command(Machine& m, const DosCommand& c, CommandOutput& out) {
  bool wide = false;
  std::string target;
  for (const auto& w : c.words) {
    if (w[0] == '/') {
      const char s = w.size() == 2 ? char(w[1] | 0x20) : 0;
      if (s == 'w') {
        wide = true;
      } else if (s != 'p') {  // no pausing: the listing runs on
        out.line("Invalid switch - " + upper(w));
        return;
      }
    } else if (target.empty()) {
      target = w;
    } else {
      out.line("Too many parameters - " + upper(w));
      return;
    }
  }

  // A directory lists all its entries; any other name is a pattern in its directory, and
  // a pattern without an extension matches every extension.
  std::string directory, pattern = "*.*";
  if (names_directory(m, target)) {
    directory = target;
  } else {
    directory = dos_directory_part(target);
    pattern = std::string(dos_last_component(target));
    if (pattern.find('.') == std::string::npos) pattern += ".*";
  }
  const DosLocation where = m.names().locate(directory);
  out.line(std::string(" Volume in drive ") + where.drive + " has no label");
  out.line(" Directory of " + DosNames::dos_form(where));
  out.line();

  std::vector<DosDirEntry> entries;
  if (!where.components.empty() && dos_wildcard_match(pattern, ".")) {
    // A subdirectory shows itself and its parent first, as on a DOS disk.
    if (auto self = m.dos_directories().file_info(DosNames::dos_form(where))) {
      DosDirEntry dot = *self, dotdot = *self;
      dot.name = ".";
      dotdot.name = "..";
      entries.push_back(dot);
      entries.push_back(dotdot);
    }
  }
  if (auto found = m.dos_directories().find(inside(directory, pattern))) {
    entries.insert(entries.end(), found->begin(), found->end());
  }
  if (entries.empty()) {
    out.line(FILE_NOT_FOUND);
    return;
  }

  uint64_t total = 0;
  const int per_row = wide ? std::max(1, m.video().columns() / 16) : 1;
  std::string row;
  int in_row = 0;
  for (const DosDirEntry& e : entries) {
    total += e.size;
    if (!wide) {
      out.line(listing_line(e));
      continue;
    }
    row += wide_item(e);
    if (++in_row == per_row) {
      out.line(row.substr(0, row.find_last_not_of(' ') + 1));
      row.clear();
      in_row = 0;
    }
  }
  if (!row.empty()) out.line(row.substr(0, row.find_last_not_of(' ') + 1));
  out.line(right_aligned(entries.size(), 9) + " file(s) " + right_aligned(total, 10) + " bytes");
  out.line(right_aligned(m.dos_directories().free_space(where.drive), 28) + " bytes free");
}

}  // namespace qz

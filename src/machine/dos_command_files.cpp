// The commands that work on files: TYPE, COPY, DEL (ERASE) and REN (RENAME).
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>

#include "machine/bios_keyboard.h"
#include "machine/dos_commands.h"
#include "machine/dos_directories.h"
#include "machine/dos_files.h"
#include "machine/dos_wildcards.h"
#include "machine/machine.h"

namespace qz {
namespace {

using namespace dos_command;

constexpr uint8_t END_OF_TEXT = 0x1A;  // Ctrl-Z ends a text file for TYPE

// The files (not directories) that a name or pattern stands for, as names to open.
std::vector<std::string> matching_files(Machine& m, std::string_view pattern) {
  std::vector<std::string> names;
  const std::string directory = dos_directory_part(pattern);
  if (auto found = m.dos_directories().find(pattern)) {
    for (const DosDirEntry& e : *found) {
      if (!e.directory) names.push_back(directory + e.name);
    }
  }
  return names;
}

// How much of an open source TYPE and COPY read: a file only as much as it held when it was
// opened, so that a file that grows while it is read (TYPE K.REC >> K.REC) still comes to an
// end; a device until it ends by itself.
uint64_t bytes_to_read(Machine& m, int handle) {
  if (m.dos_files().device(handle) != DosDevice::None) return UINT64_MAX;
  const long size = m.dos_files().seek(handle, 0, 2);
  if (size < 0 || m.dos_files().seek(handle, 0, 0) != 0) return UINT64_MAX;
  return uint64_t(size);
}

enum class CopyResult { Done, NoSource, NoTarget, DiskFull };

CopyResult copy_file(Machine& m, const std::string& from, const std::string& to, bool append) {
  const int in = m.dos_files().open(from, 0);
  if (in < 0) return CopyResult::NoSource;
  int out = -1;
  if (append) {
    out = m.dos_files().open(to, 1);
    if (out >= 0) m.dos_files().seek(out, 0, 2);
  } else {
    out = m.dos_files().create(to);
  }
  if (out < 0) {
    m.dos_files().close(in);
    return CopyResult::NoTarget;
  }
  CopyResult result = CopyResult::Done;
  // From a device the copy ends at Ctrl-Z (COPY CON typed lines until it).
  const bool device = m.dos_files().device(in) != DosDevice::None;
  std::array<uint8_t, 8192> buffer;
  for (uint64_t left = bytes_to_read(m, in); left > 0;) {
    m.stop_point();
    long n =
        m.dos_files().read(in, buffer.data(), std::size_t(std::min<uint64_t>(buffer.size(), left)));
    if (n <= 0) break;
    left -= uint64_t(n);
    for (long i = 0; device && i < n; ++i) {
      if (buffer[std::size_t(i)] == END_OF_TEXT) {
        n = i;
        left = 0;
      }
    }
    if (m.dos_files().write(out, buffer.data(), std::size_t(n)) != n) {
      result = CopyResult::DiskFull;
      break;
    }
  }
  m.dos_files().close(in);
  m.dos_files().close(out);
  return result;
}

// A command given more names than it takes answers so and does nothing.
bool too_many_parameters(const std::vector<std::string>& names, std::size_t takes,
                         CommandOutput& out) {
  if (names.size() <= takes) return false;
  out.line("Too many parameters - " + upper(names[takes]));
  return true;
}

bool is_all_files(std::string_view pattern) {
  return pattern == "*" || pattern == "*.*" || pattern == "????????.???";
}

}  // namespace

void type_command(Machine& m, const DosCommand& c, CommandOutput& out) {
  const auto names = parameters(c);
  if (names.empty()) {
    out.line(PARAMETER_MISSING);
    return;
  }
  if (too_many_parameters(names, 1, out)) return;
  if (dos_has_wildcards(names[0])) {
    out.line("Invalid filename or file not found");
    return;
  }
  const int handle = m.dos_files().open(names[0], 0);
  if (handle < 0) {
    out.line(names_directory(m, names[0]) ? ACCESS_DENIED : FILE_NOT_FOUND);
    return;
  }
  std::array<uint8_t, 4096> buffer;
  for (uint64_t left = bytes_to_read(m, handle); left > 0;) {
    const long n = m.dos_files().read(handle, buffer.data(),
                                      std::size_t(std::min<uint64_t>(buffer.size(), left)));
    if (n <= 0) break;
    left -= uint64_t(n);
    std::size_t count = std::size_t(n);
    for (std::size_t i = 0; i < count; ++i) {
      if (buffer[i] == END_OF_TEXT) {
        count = i;
        left = 0;
      }
    }
    out.bytes({buffer.data(), count});
  }
  m.dos_files().close(handle);
}

namespace {

// COPY's parameters: the sources, joined by "+" (with or without blanks around it), and
// the target after them (empty when none is given).
struct CopyParameters {
  std::vector<std::string> sources;
  std::string target;
  std::string extra;  // a parameter beyond the target
};

CopyParameters copy_parameters(const std::vector<std::string>& words) {
  std::vector<std::string> tokens;
  for (const std::string& w : words) {
    std::size_t start = 0;
    for (std::size_t plus = w.find('+'); plus != std::string::npos; plus = w.find('+', start)) {
      if (plus > start) tokens.push_back(w.substr(start, plus - start));
      tokens.emplace_back("+");
      start = plus + 1;
    }
    if (start < w.size()) tokens.push_back(w.substr(start));
  }
  CopyParameters p;
  std::size_t i = 0;
  bool want_source = true;  // at the start and after each "+"
  for (; i < tokens.size(); ++i) {
    if (tokens[i] == "+") {
      want_source = true;
      continue;
    }
    if (!want_source) break;
    p.sources.push_back(tokens[i]);
    want_source = false;
  }
  if (i < tokens.size()) p.target = tokens[i++];
  while (i < tokens.size() && tokens[i] == "+") ++i;
  if (i < tokens.size()) p.extra = tokens[i];
  return p;
}

// The files a source stands for: a device as it is, a directory's files, a pattern's matches.
std::vector<std::string> source_files(Machine& m, std::string source) {
  if (DosNames::device_of(source) != DosDevice::None) return {source};
  if (names_directory(m, source)) source = inside(source, "*.*");
  return matching_files(m, source);
}

// A name for a file to be written in the directory of `beside`, which does not exist yet.
std::string scratch_name(Machine& m, const std::string& beside) {
  const std::string directory = dos_directory_part(beside);
  for (int n = 0;; ++n) {
    char name[16];
    std::snprintf(name, sizeof name, "COPY%04d.$$$", n);
    if (!m.dos_files().exists(directory + name) || n == 9999) return directory + name;
  }
}

// Several files joined into one. The target's own data is kept when it is one of the
// sources: the joined file is written beside it and takes its place at the end.
void join_files(Machine& m, const std::vector<std::string>& files, std::string target,
                CommandOutput& out) {
  if (target.empty()) target = files.front();  // COPY A+B joins B onto A
  if (names_directory(m, target)) target = inside(target, dos_last_component(files.front()));
  bool target_is_source = false;
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (!m.dos_directories().same_file(files[i], target)) continue;
    target_is_source = true;
    // Where DOS wrote over the target before it read it, the data is still there: it is
    // said, as DOS said it.
    if (i > 0) out.line("Content of destination lost before copy");
  }
  const std::string written = target_is_source ? scratch_name(m, target) : target;
  CopyResult r = CopyResult::Done;
  bool first = true;
  for (const std::string& from : files) {
    m.stop_point();
    out.line(upper(from));
    const CopyResult one = copy_file(m, from, written, !first);
    if (one == CopyResult::NoSource) continue;  // gone since it was listed
    r = one;
    if (r != CopyResult::Done) break;
    first = false;
  }
  if (r == CopyResult::Done && target_is_source) {
    DosDirectories& dirs = m.dos_directories();
    if (dirs.delete_file(target) != DosError::None ||
        dirs.rename(written, target) != DosError::None)
      r = CopyResult::NoTarget;
  }
  if (r != CopyResult::Done && target_is_source) m.dos_directories().delete_file(written);
  if (r == CopyResult::NoTarget) out.line("File creation error");
  if (r == CopyResult::DiskFull) out.line("Insufficient disk space");
  out.line(right_aligned(r == CopyResult::Done && !first ? 1 : 0, 9) + " file(s) copied");
}

}  // namespace

void copy_command(Machine& m, const DosCommand& c, CommandOutput& out) {
  const CopyParameters p = copy_parameters(parameters(c));
  if (p.sources.empty()) {
    out.line(PARAMETER_MISSING);
    return;
  }
  if (!p.extra.empty()) {
    out.line("Too many parameters - " + upper(p.extra));
    return;
  }
  const std::string& target = p.target;
  const bool into_directory = names_directory(m, target);
  std::vector<std::string> files;
  for (const std::string& source : p.sources) {
    const auto found = source_files(m, source);
    files.insert(files.end(), found.begin(), found.end());
  }
  if (files.empty()) {
    out.line(FILE_NOT_FOUND);
    out.line(right_aligned(0, 9) + " file(s) copied");
    return;
  }
  // Sources joined with "+", and a pattern copied to one file, are joined into one.
  const bool many = p.sources.size() > 1 || dos_has_wildcards(p.sources.front()) ||
                    names_directory(m, p.sources.front());
  if (p.sources.size() > 1 || (many && !into_directory && !dos_has_wildcards(target))) {
    join_files(m, files, target, out);
    return;
  }

  int copied = 0;
  for (const std::string& from : files) {
    m.stop_point();
    const std::string_view name = dos_last_component(from);
    std::string to;
    if (into_directory) {
      to = inside(target, name);
    } else if (dos_has_wildcards(target)) {
      to = dos_directory_part(target) + dos_wildcard_apply(dos_last_component(target), name);
    } else {
      to = target;
    }
    if (many) out.line(upper(from));
    if (m.dos_directories().same_file(from, to)) {
      out.line("File cannot be copied onto itself");
      continue;
    }
    const CopyResult r = copy_file(m, from, to, false);
    if (r == CopyResult::NoTarget) {
      out.line("File creation error");
      break;
    }
    if (r == CopyResult::DiskFull) {
      out.line("Insufficient disk space");
      break;
    }
    if (r == CopyResult::Done) ++copied;
  }
  out.line(right_aligned(copied, 9) + " file(s) copied");
}

void delete_command(Machine& m, const DosCommand& c, CommandOutput& out) {
  const auto names = parameters(c);
  if (names.empty()) {
    out.line(PARAMETER_MISSING);
    return;
  }
  if (too_many_parameters(names, 1, out)) return;
  std::string pattern = names[0];
  if (names_directory(m, pattern)) pattern = inside(pattern, "*.*");
  if (is_all_files(dos_last_component(pattern))) {
    out.text("All files in directory will be deleted!\nAre you sure (Y/N)?");
    const uint8_t answer = uint8_t(m.keyboard().read());
    if (answer >= 32) out.bytes({&answer, 1});
    out.line();
    if ((answer | 0x20) != 'y') return;
  }
  const auto files = matching_files(m, pattern);
  if (files.empty()) {
    out.line(FILE_NOT_FOUND);
    return;
  }
  for (const std::string& name : files) {
    m.stop_point();
    if (m.dos_directories().delete_file(name) != DosError::None)
      out.line(std::string(ACCESS_DENIED) + " - " + upper(name));
  }
}

void rename_command(Machine& m, const DosCommand& c, CommandOutput& out) {
  static constexpr std::string_view NOT_RENAMED = "Duplicate file name or file not found";
  const auto names = parameters(c);
  if (names.size() < 2) {
    out.line(PARAMETER_MISSING);
    return;
  }
  if (too_many_parameters(names, 2, out)) return;
  const std::string& to = names[1];
  if (to.find_first_of("\\/:") != std::string::npos) {
    out.line("Invalid parameter");
    return;
  }
  const auto files = matching_files(m, names[0]);
  bool failed = files.empty();
  for (const std::string& from : files) {
    m.stop_point();
    const std::string new_name =
        dos_has_wildcards(to) ? dos_wildcard_apply(to, dos_last_component(from)) : to;
    if (m.dos_directories().rename(from, dos_directory_part(from) + new_name) != DosError::None)
      failed = true;
  }
  if (failed) out.line(NOT_RENAMED);
}

}  // namespace qz

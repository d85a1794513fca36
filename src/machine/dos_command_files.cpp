// The commands that work on files: TYPE, COPY, DEL (ERASE) and REN (RENAME).
#include <algorithm>
#include <array>
#include <cstdint>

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

// Returns NoSource when the source cannot be opened. Returns NoTarget when the target cannot be
// opened or created, and then closes the source so no handle stays open. Returns DiskFull on a
// short write. Both handles are closed on every other path.
CopyResult copy_file(Machine& m, const std::string& from, const std::string& to, bool append) {
  const int in = m.dos_files().open(from, 0);
  if (in < 0) return CopyResult::NoSource;
  int out = -1;
  if (append) {
    out = m.dos_files().open(to, 1);
    // Appending opens the existing target for writing (mode 1) and moves to its end (mode 2), so
    // the new bytes follow what it already holds.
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
  // The loop is bounded by bytes_to_read: the file's size at opening, or no bound for a device. It
  // also ends early on a read of zero or less.
  for (uint64_t left = bytes_to_read(m, in); left > 0;) {
    // Checked before every block so that a stop asked for can end a long copy between blocks.
    m.stop_point();
    long n =
        m.dos_files().read(in, buffer.data(), std::size_t(std::min<uint64_t>(buffer.size(), left)));
    if (n <= 0) break;
    left -= uint64_t(n);
    // Only a device source is cut at Ctrl-Z. The first one shortens the block to the bytes before
    // it and clears `left`, so that part is written and the loop ends. For example, a block "AB",
    // Ctrl-Z, "C" with n = 4 becomes n = 2.
    for (long i = 0; device && i < n; ++i) {
      if (buffer[std::size_t(i)] == END_OF_TEXT) {
        n = i;
        left = 0;
      }
    }
    // A write shorter than asked is taken as a full disk. The partly written target is kept and
    // both handles are closed below.
    if (m.dos_files().write(out, buffer.data(), std::size_t(n)) != n) {
      result = CopyResult::DiskFull;
      break;
    }
  }
  m.dos_files().close(in);
  m.dos_files().close(out);
  return result;
}

// The patterns that match every name, for which DEL asks before deleting.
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
  // TYPE shows exactly one file, so any wildcard is refused before opening.
  if (dos_has_wildcards(names[0])) {
    out.line("Invalid filename or file not found");
    return;
  }
  const int handle = m.dos_files().open(names[0], 0);
  if (handle < 0) {
    // An open that fails on a directory is answered as access denied, and any other failure as
    // file not found.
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
    // Unlike COPY, TYPE stops at the first Ctrl-Z in any source, file or device.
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

void copy_command(Machine& m, const DosCommand& c, CommandOutput& out) {
  const auto names = parameters(c);
  if (names.empty()) {
    out.line(PARAMETER_MISSING);
    return;
  }
  if (names.size() > 2) {
    out.line("Too many parameters - " + upper(names[2]));
    return;
  }
  std::string source = names[0];
  // A directory as source stands for all its files, so "COPY SUB X" copies SUB\*.*.
  if (names_directory(m, source)) source = inside(source, "*.*");
  const std::string target = names.size() > 1 ? names[1] : std::string();
  // An empty target counts as a directory, because names_directory is true for "". With one
  // parameter the file is therefore copied under its own name into the current directory, since
  // inside("", name) is just the name.
  const bool into_directory = names_directory(m, target);
  const bool many = dos_has_wildcards(source);

  // A device is copied from as it is (COPY CON NAME takes typed lines).
  const auto files = DosNames::device_of(source) != DosDevice::None
                         ? std::vector<std::string>{source}
                         : matching_files(m, source);
  // With no match, the loop below is skipped, so "0 file(s) copied" still follows the message.
  if (files.empty()) out.line(FILE_NOT_FOUND);
  int copied = 0;       // files made
  bool joined = false;  // several files into one: the later ones are appended
  for (const std::string& from : files) {
    m.stop_point();
    const std::string_view name = dos_last_component(from);
    std::string to;
    if (into_directory) {
      to = inside(target, name);
    } else if (dos_has_wildcards(target)) {
      // A wildcard target renames each copy by applying its last component to the source's name.
      to = dos_directory_part(target) + dos_wildcard_apply(dos_last_component(target), name);
    } else {
      to = target;
    }
    if (many) out.line(upper(from));
    if (m.dos_directories().same_file(from, to)) {
      out.line("File cannot be copied onto itself");
      continue;
    }
    // Into one plain target, every file after the first successful one is appended. For "COPY
    // *.TXT ALL.DOC", the first file creates ALL.DOC, the rest are added to it, and `copied` ends
    // at 1.
    const bool append = joined && !into_directory && !dos_has_wildcards(target);
    const CopyResult r = copy_file(m, from, to, append);
    // A target or disk failure ends the whole command. A source that cannot be opened (NoSource)
    // is skipped without a message.
    if (r == CopyResult::NoTarget) {
      out.line("File creation error");
      break;
    }
    if (r == CopyResult::DiskFull) {
      out.line("Insufficient disk space");
      break;
    }
    if (r == CopyResult::Done) {
      if (!append) ++copied;  // files joined into one count once
      joined = true;
    }
  }
  out.line(right_aligned(copied, 9) + " file(s) copied");
}

void delete_command(Machine& m, const DosCommand& c, CommandOutput& out) {
  const auto names = parameters(c);
  if (names.empty()) {
    out.line(PARAMETER_MISSING);
    return;
  }
  std::string pattern = names[0];
  if (names_directory(m, pattern)) pattern = inside(pattern, "*.*");
  if (is_all_files(dos_last_component(pattern))) {
    out.text("All files in directory will be deleted!\nAre you sure (Y/N)?");
    // One key decides: a printable answer is echoed. `| 0x20` folds 'Y' to 'y', and any other key
    // cancels.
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
    // A file that cannot be deleted is reported by name, and the remaining files are still tried.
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
  const std::string& to = names[1];
  // The new name must be a bare name: a file is renamed only within its own directory.
  if (to.find_first_of("\\/:") != std::string::npos) {
    out.line("Invalid parameter");
    return;
  }
  const auto files = matching_files(m, names[0]);
  // Failure is collected over all files, so one message covers no match at all or any rename that
  // failed.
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

#include "program/program_file.h"

#include <algorithm>
#include <cstring>

#include "machine/dos_environment.h"
#include "machine/dos_files.h"
#include "machine/dos_memory.h"
#include "machine/machine.h"
#include "program/scramble.h"

namespace qz {

uint32_t load_program_file(Machine& m, uint16_t segment, const HostPath& file, LoadMode mode,
                           uint32_t maximum) {
  // A program file is a file: a device name (a module called CON) is not one.
  if (file.device != DosDevice::None) return 0;
  int handle = m.dos_files().open(file, 0);
  if (handle < 0) return 0;
  // The block holds at most 64 KiB from offset 0.
  uint32_t limit = std::min<uint32_t>(maximum, 0x10000);
  auto block = m.memory().span(linear_address(segment, 0), limit);
  long n = m.dos_files().read(handle, block.data(), block.size());
  m.dos_files().close(handle);
  if (n <= 0) return 0;  // a failed read counts as an empty file
  if (mode == LoadMode::Unscramble) unscramble_text(block.first(std::size_t(n)));
  return uint32_t(n);
}

FoundName search_path(Machine& m, std::string_view name, std::string_view variable,
                      NameOwner owner) {
  FoundName itself{std::string(name), m.names().resolve(name, owner)};
  if (m.dos_files().exists(itself.file)) return itself;
  auto list = dos_getenv(variable);
  if (!list || list->empty()) return itself;
  std::string_view rest = *list;
  while (!rest.empty()) {
    std::size_t end = rest.find(';');
    const std::string entry(rest.substr(0, end));
    // An empty entry gives "\" alone: the root of the current drive.
    std::string candidate = entry;
    if (candidate.empty() || (candidate.back() != '\\' && candidate.back() != '/')) {
      candidate += '\\';
    }
    candidate += name;
    const HostPath file = owner == NameOwner::User ? m.names().resolve(candidate, owner)
                                                   : m.names().resolve_in(entry, name);
    if (candidate.size() < 256 && m.dos_files().exists(file)) {
      // The found name is built in the path buffer, as the lookup always has been.
      std::memcpy(m.dos_memory().ds() + ds::PATH_BUFFER, candidate.c_str(), candidate.size() + 1);
      return {candidate, file};
    }
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
  return itself;
}

uint32_t load_program(Machine& m, uint16_t segment, std::string_view name, LoadMode mode,
                      uint32_t maximum, NameOwner owner) {
  const uint32_t length =
      load_program_file(m, segment, m.names().resolve(name, owner), mode, maximum);
  if (length != 0) return length;
  return load_program_file(m, segment, search_path(m, name, "QZPATH", owner).file, mode, maximum);
}

long program_file_size(Machine& m, std::string_view name) {
  const HostPath file = search_path(m, name, "QZPATH").file;
  if (file.device != DosDevice::None) return -1;
  const int handle = m.dos_files().open(file, 0);
  if (handle < 0) return -1;
  const long size = m.dos_files().seek(handle, 0, 2);
  m.dos_files().close(handle);
  return size;
}

}  // namespace qz

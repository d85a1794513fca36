// DOS's file, directory and drive functions of interrupt 21h for machine code, over the
// machine's one handle table and the program's drives (the same names, 8.3 rules and
// confinement as the interpreter's own files). Success clears the carry; failure sets it
// with DOS's error code in AX. Everything the routine gives (names, buffers, counts, the
// DTA) is read from emulated memory through 16-bit offsets that wrap in their segment, and
// names are bounded, so nothing it holds becomes a host index or length unchecked.
#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "machine/dos_directories.h"
#include "machine/dos_files.h"
#include "machine/dos_names.h"
#include "machine/machine.h"
#include "machine/x86_services.h"

namespace qz {
namespace {

// The longest name DOS takes, its zero included.
constexpr uint16_t MAX_NAME = 128;
// The buffer of 47h: 64 bytes, the zero included.
constexpr uint16_t CURRENT_DIRECTORY_SIZE = 64;
constexpr uint8_t ATTR_DIRECTORY = 0x10, ATTR_ARCHIVE = 0x20, ATTR_VOLUME = 0x08;
// The DTA of a find: bytes 0-20 are DOS's own (here: a mark, the search and the next
// entry), then the entry found.
constexpr uint16_t DTA_MARK = 0, DTA_SEARCH = 1, DTA_NEXT = 2, DTA_ATTRIBUTE = 21, DTA_TIME = 22,
                   DTA_DATE = 24, DTA_SIZE = 26, DTA_NAME = 30;
constexpr uint8_t FIND_MARK = 0xD5;
// Searches kept at once (the oldest gives way).
constexpr std::size_t MAX_SEARCHES = 16;

void succeed(X86Registers& r) {
  r.set_flag(X86Registers::CARRY, false);
}

void fail(X86Registers& r, DosError e) {
  r.ax = uint16_t(e);
  r.set_flag(X86Registers::CARRY, true);
}

// An ASCIZ name at seg:off: nullopt when no zero ends it within MAX_NAME bytes.
std::optional<std::string> read_name(const Memory& mem, uint16_t seg, uint16_t off) {
  std::string name;
  for (uint16_t i = 0; i < MAX_NAME; ++i) {
    const uint8_t c = mem.read8(seg, uint16_t(off + i));
    if (c == 0) return name;
    name += char(c);
  }
  return std::nullopt;
}

// The name at DS:DX; a name without its end fails as a missing path.
std::optional<std::string> name_at_ds_dx(Machine& m, X86Registers& r) {
  auto name = read_name(m.memory(), r.ds, r.dx);
  if (!name) fail(r, DosError::PathNotFound);
  return name;
}

void answer(X86Registers& r, DosError e) {
  if (e == DosError::None) {
    succeed(r);
  } else {
    fail(r, e);
  }
}

// A missing file is a missing path when its directory is missing too.
DosError not_found(Machine& m, std::string_view name) {
  const std::string directory = dos_directory_part(name);
  if (directory.empty()) return DosError::FileNotFound;
  const auto info = m.dos_directories().file_info(directory);
  return info && info->directory ? DosError::FileNotFound : DosError::PathNotFound;
}

void open_or_create(Machine& m, X86Registers& r, bool create) {
  const auto name = name_at_ds_dx(m, r);
  if (!name) return;
  int handle = -1;
  if (create) {
    if (r.cx & (ATTR_DIRECTORY | ATTR_VOLUME)) return fail(r, DosError::AccessDenied);
    handle = m.dos_files().create(*name);
  } else {
    const uint8_t access = r.al() & 7;
    if (access > 2) return fail(r, DosError::InvalidAccess);
    handle = m.dos_files().open(*name, access);
  }
  if (handle < 0) return fail(r, m.dos_files().last_error());
  r.ax = uint16_t(handle);
  succeed(r);
}

void close_handle(Machine& m, X86Registers& r) {
  if (!m.dos_files().close(r.bx)) return fail(r, DosError::InvalidHandle);
  succeed(r);
}

// 3Fh: CX bytes from the handle to DS:DX.
void read_handle(Machine& m, X86Registers& r) {
  DosFiles& files = m.dos_files();
  if (!files.is_open(r.bx)) return fail(r, DosError::InvalidHandle);
  std::vector<uint8_t> bytes(r.cx);
  const long n = files.read(r.bx, bytes.data(), bytes.size());
  if (n < 0) return fail(r, DosError::AccessDenied);
  Memory& mem = m.memory();
  for (long i = 0; i < n; ++i) mem.write8(r.ds, uint16_t(r.dx + i), bytes[std::size_t(i)]);
  r.ax = uint16_t(n);
  succeed(r);
}

// 40h: CX bytes from DS:DX to the handle; no bytes cut the file at its position.
void write_handle(Machine& m, X86Registers& r) {
  DosFiles& files = m.dos_files();
  if (!files.is_open(r.bx)) return fail(r, DosError::InvalidHandle);
  if (r.cx == 0) {
    if (!files.truncate(r.bx)) return fail(r, DosError::AccessDenied);
    r.ax = 0;
    return succeed(r);
  }
  std::vector<uint8_t> bytes(r.cx);
  const Memory& mem = m.memory();
  for (uint16_t i = 0; i < r.cx; ++i) bytes[i] = mem.read8(r.ds, uint16_t(r.dx + i));
  const long n = files.write(r.bx, bytes.data(), bytes.size());
  if (n < 0) return fail(r, DosError::AccessDenied);
  r.ax = uint16_t(n);  // fewer than asked: the disk is full
  succeed(r);
}

// 42h: moves the handle's position by CX:DX from the start, the position or the end.
void seek_handle(Machine& m, X86Registers& r) {
  DosFiles& files = m.dos_files();
  if (!files.is_open(r.bx)) return fail(r, DosError::InvalidHandle);
  if (r.al() > 2) return fail(r, DosError::InvalidFunction);
  const auto offset = int32_t(uint32_t(r.cx) << 16 | r.dx);
  const long at = files.seek(r.bx, offset, r.al());
  if (at < 0) return fail(r, DosError::InvalidFunction);  // before the start of the file
  r.dx = uint16_t(uint32_t(at) >> 16);
  r.ax = uint16_t(at);
  succeed(r);
}

void delete_file(Machine& m, X86Registers& r) {
  const auto name = name_at_ds_dx(m, r);
  if (!name) return;
  const DosError e = m.dos_directories().delete_file(*name);
  answer(r, e == DosError::FileNotFound ? not_found(m, *name) : e);
}

// 43h: AL 0 reads the attributes into CX, 1 sets them (the host keeps none of DOS's, so
// setting only checks that the file is there).
void attributes(Machine& m, X86Registers& r) {
  const auto name = name_at_ds_dx(m, r);
  if (!name) return;
  if (r.al() > 1) return fail(r, DosError::InvalidFunction);
  const auto info = m.dos_directories().file_info(*name);
  if (!info || DosNames::device_of(*name) != DosDevice::None) return fail(r, not_found(m, *name));
  if (r.al() == 0) r.cx = info->directory ? ATTR_DIRECTORY : ATTR_ARCHIVE;
  succeed(r);
}

// 47h: the current directory of drive DL (0 the current drive, 1 A:) at DS:SI, without
// the drive and the first "\".
void current_directory(Machine& m, X86Registers& r) {
  DosNames& names = m.names();
  if (r.dl() > 26) return fail(r, DosError::InvalidDrive);
  const char drive = r.dl() == 0 ? names.current_drive() : char('A' + r.dl() - 1);
  std::string path = DosNames::dos_form(names.current_directory(drive)).substr(3);
  path.resize(std::min<std::size_t>(path.size(), CURRENT_DIRECTORY_SIZE - 1));
  Memory& mem = m.memory();
  for (std::size_t i = 0; i < path.size(); ++i)
    mem.write8(r.ds, uint16_t(r.si + i), uint8_t(path[i]));
  mem.write8(r.ds, uint16_t(r.si + path.size()), 0);
  r.ax = 0x0100;
  succeed(r);
}

void make_or_remove_directory(Machine& m, X86Registers& r) {
  const auto name = name_at_ds_dx(m, r);
  if (!name) return;
  DosDirectories& dirs = m.dos_directories();
  switch (r.ah()) {
    case 0x39:
      return answer(r, dirs.make_directory(*name));
    case 0x3A:
      return answer(r, dirs.remove_directory(*name));
    default:
      return answer(r, dirs.change_directory(*name));
  }
}

// The entry at `next` of a search into the DTA; false when there is none.
bool give_entry(Machine& m, const X86ServiceState& state, uint8_t search, uint16_t next) {
  const auto& found = state.searches[search].entries;
  if (next >= found.size()) return false;
  const DosDirEntry& e = found[next];
  Memory& mem = m.memory();
  const uint16_t seg = state.dta_seg, off = state.dta_off;
  const auto at = [&](uint16_t field) { return uint16_t(off + field); };
  mem.write8(seg, at(DTA_MARK), FIND_MARK);
  mem.write8(seg, at(DTA_SEARCH), search);
  mem.write16(seg, at(DTA_NEXT), uint16_t(next + 1));
  mem.write8(seg, at(DTA_ATTRIBUTE), e.directory ? ATTR_DIRECTORY : ATTR_ARCHIVE);
  mem.write16(seg, at(DTA_TIME), uint16_t(e.hour << 11 | e.minute << 5));
  mem.write16(seg, at(DTA_DATE), uint16_t((e.year - 1980) << 9 | e.month << 5 | e.day));
  mem.write16(seg, at(DTA_SIZE), uint16_t(e.size));
  mem.write16(seg, at(uint16_t(DTA_SIZE + 2)), uint16_t(e.size >> 16));
  std::string name = e.name.substr(0, 12);
  for (char& c : name) c = char(std::toupper(static_cast<unsigned char>(c)));
  for (std::size_t i = 0; i <= 12; ++i) {
    mem.write8(seg, at(uint16_t(DTA_NAME + i)), i < name.size() ? uint8_t(name[i]) : 0);
  }
  return true;
}

// 4Eh: the first entry that matches the pattern at DS:DX (directories too when CX asks
// for them) into the DTA.
void find_first(Machine& m, X86Registers& r, X86ServiceState& state) {
  const auto pattern = name_at_ds_dx(m, r);
  if (!pattern) return;
  auto found = m.dos_directories().find(*pattern);
  if (!found) return fail(r, DosError::PathNotFound);
  if (!(r.cx & ATTR_DIRECTORY)) {
    std::erase_if(*found, [](const DosDirEntry& e) { return e.directory; });
  }
  if (found->empty()) return fail(r, DosError::NoMoreFiles);
  if (state.searches.size() == MAX_SEARCHES) state.searches.erase(state.searches.begin());
  state.searches.push_back({std::move(*found)});
  give_entry(m, state, uint8_t(state.searches.size() - 1), 0);
  succeed(r);
}

// 4Fh: the next entry of the search the DTA holds.
void find_next(Machine& m, X86Registers& r, X86ServiceState& state) {
  const Memory& mem = m.memory();
  const uint16_t seg = state.dta_seg, off = state.dta_off;
  const uint8_t search = mem.read8(seg, uint16_t(off + DTA_SEARCH));
  const uint16_t next = mem.read16(seg, uint16_t(off + DTA_NEXT));
  // The DTA is the routine's to write: a search it does not name is over.
  if (mem.read8(seg, uint16_t(off + DTA_MARK)) != FIND_MARK || search >= state.searches.size() ||
      !give_entry(m, state, search, next)) {
    return fail(r, DosError::NoMoreFiles);
  }
  succeed(r);
}

void rename_file(Machine& m, X86Registers& r) {
  const auto from = name_at_ds_dx(m, r);
  if (!from) return;
  const auto to = read_name(m.memory(), r.es, r.di);
  if (!to) return fail(r, DosError::PathNotFound);
  const DosError e = m.dos_directories().rename(*from, *to);
  answer(r, e == DosError::FileNotFound ? not_found(m, *from) : e);
}

}  // namespace

bool serve_dos_file_function(Machine& m, X86Registers& r, X86ServiceState& state) {
  switch (r.ah()) {
    case 0x0E:  // select the drive: AL the number of drives
      m.names().set_current_drive(char('A' + std::min<uint8_t>(r.dl(), 25)));
      r.set_al(26);
      return true;
    case 0x19:
      r.set_al(uint8_t(m.names().current_drive() - 'A'));
      return true;
    case 0x1A:
      state.dta_seg = r.ds;
      state.dta_off = r.dx;
      return true;
    case 0x2F:
      r.es = state.dta_seg;
      r.bx = state.dta_off;
      return true;
    case 0x39:
    case 0x3A:
    case 0x3B:
      make_or_remove_directory(m, r);
      return true;
    case 0x3C:
    case 0x3D:
      open_or_create(m, r, r.ah() == 0x3C);
      return true;
    case 0x3E:
      close_handle(m, r);
      return true;
    case 0x3F:
      read_handle(m, r);
      return true;
    case 0x40:
      write_handle(m, r);
      return true;
    case 0x41:
      delete_file(m, r);
      return true;
    case 0x42:
      seek_handle(m, r);
      return true;
    case 0x43:
      attributes(m, r);
      return true;
    case 0x47:
      current_directory(m, r);
      return true;
    case 0x4E:
      find_first(m, r, state);
      return true;
    case 0x4F:
      find_next(m, r, state);
      return true;
    case 0x56:
      rename_file(m, r);
      return true;
    default:
      return false;
  }
}

}  // namespace qz

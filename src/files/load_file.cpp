// F:j loads a whole file into a variable, which G: can then use as sprite pictures, N: as
// a font and V: as machine code. Two forms: a string in the data-segment heap (the file
// name at the block's start, the text on the first 16-byte boundary at least 16 bytes in),
// or with x a DOS block of its own (the name in bytes 0-15, the file from byte 16). The
// name kept with the file makes loading the same file again cost nothing.
#include <algorithm>
#include <cstring>
#include <string>

#include "expr/evaluator.h"
#include "expr/variable_store.h"
#include "files/file_access.h"
#include "machine/dos_files.h"
#include "machine/dos_memory.h"
#include "runtime/errors.h"
#include "runtime/interpreter.h"
#include "runtime/line_cursor.h"

namespace qz {
namespace {

// A sprite store's size: files of the common picture sizes are given room for one.
constexpr uint16_t SPRITE_STORE_SIZE = 2218;
// The largest file a variable holds (its size must fit a 16-bit signed count).
constexpr long MAX_FILE_SIZE = 32767;
// Room for the name before the text: the heap form keeps 15 characters and a zero byte,
// the block form 16 characters.
constexpr std::size_t HEAP_NAME_ROOM = 15;
constexpr std::size_t BLOCK_NAME_ROOM = 16;
// An ordinary string's text begins less than this far into its block; a loaded file's
// does not.
constexpr uint16_t NAME_AREA = 16;

// The name kept with a file: at most `room` characters, zero bytes after it.
std::string kept_name(const std::string& name, std::size_t room) {
  std::string kept = name.substr(0, room);
  kept.resize(room, '\0');
  return kept;
}

// The heap form keeps 15 characters and always a zero byte, which can never fall on the
// text.
std::string heap_name(const std::string& name) {
  return kept_name(name, HEAP_NAME_ROOM) + '\0';
}

// The name stored at segment:offset, `room` bytes (zero-padded).
std::string stored_name(const Memory& mem, uint16_t segment, uint16_t offset, std::size_t room) {
  std::string stored(room, '\0');
  bool ended = false;
  for (std::size_t i = 0; i < room; ++i) {
    const uint8_t c = mem.read8(segment, uint16_t(offset + i));
    if (c == 0) ended = true;
    if (!ended) stored[i] = char(c);
  }
  return stored;
}

// The variable holds this file already: the same name, and the text not emptied.
bool loaded_already(Interpreter& in, VariableEntry e, const std::string& name) {
  const Memory& mem = in.m.memory();
  if (e.kind() == VAR_STRING) {
    return stored_name(mem, DATA_SEG, e.data(), HEAP_NAME_ROOM + 1) == heap_name(name) &&
           mem.read8(DATA_SEG, e.text()) != 0;
  }
  if (e.kind() == VAR_BLOCK) {
    return stored_name(mem, e.text(), 0, BLOCK_NAME_ROOM) == kept_name(name, BLOCK_NAME_ROOM) &&
           mem.read8(e.text(), BLOCK_NAME_ROOM) != 0;
  }
  return false;
}

// Reads the whole file (`file_size` bytes) into `into`; the room beyond the file (a sprite
// store's size given to a smaller file) is zero. False when the read fails.
bool read_whole_file(Machine& m, int handle, std::span<uint8_t> into, long file_size) {
  const std::size_t wanted = std::min<std::size_t>(std::size_t(file_size), into.size());
  const long n = m.dos_files().read(handle, into.data(), wanted);
  if (n < 0) return false;
  std::fill(into.begin() + n, into.end(), uint8_t(0));
  return std::size_t(n) == wanted;
}

}  // namespace

void load_file_into_variable(Interpreter& in) {
  Machine& m = in.m;
  skip_blanks(in);
  if (!lookup_variable(in, false) || !top_is_variable(in)) {
    report_error(in, Error::Variable);
    return;
  }
  VariableEntry e = top_variable(in);
  drop_operand(in);
  // %b and %a have fixed storage of their own: they cannot hold a file.
  const uint8_t* table = in.ds() + in.pools.variable_table;
  if (e.bytes() < table + 2 * VARIABLE_ENTRY_SIZE) {
    report_error(in, Error::Conflict);
    return;
  }

  skip_blanks(in);
  if (in.at_cursor() != 0) ++in.cursor;  // the separator, normally a comma
  if (!eval_expression(in)) {
    report_error(in, Error::Open);
    return;
  }
  const StringRef text = pop_string(in);
  std::string name;
  for (uint16_t i = 0; i < text.length && text.text[i] != 0; ++i) name += char(text.text[i]);

  if (e.kind() == VAR_STRING && uint16_t(e.text() - e.data()) < NAME_AREA) {
    report_error(in, Error::Conflict);  // an ordinary string variable
    return;
  }
  if (loaded_already(in, e, name)) return;

  int handle = -1;
  const long file_size = open_along_path(in, name, true, handle);
  // A file too large for a 16-bit count cannot be held whole.
  if (file_size < 0 || file_size > MAX_FILE_SIZE) {
    if (handle >= 0) m.dos_files().close(handle);
    report_error(in, Error::File);
    return;
  }
  uint16_t size = uint16_t(file_size);
  if (size == 512 || size == 1024 || size == 2048) size = SPRITE_STORE_SIZE;

  // The old contents go first, so that their room can take the new file.
  const bool had_storage = e.kind() != VAR_NUMBER;
  release_variable_storage(in, e);
  auto fail = [&](Error error) {
    m.dos_files().close(handle);
    if (had_storage) restore_scalar(in, e);
    report_error(in, error);
  };

  if (in.mods.x) {
    const uint16_t block = m.dos_memory().alloc_block((uint32_t(size) + 32) / 16);
    if (block == 0) return fail(Error::XSpace);
    const std::string kept = kept_name(name, BLOCK_NAME_ROOM);
    for (std::size_t i = 0; i < BLOCK_NAME_ROOM; ++i) {
      m.memory().write8(block, uint16_t(i), uint8_t(kept[i]));
    }
    if (!read_whole_file(m, handle, m.memory().span(linear_address(block, NAME_AREA), size),
                         file_size)) {
      m.dos_memory().free_block(block);
      return fail(Error::File);
    }
    e.set_kind(VAR_BLOCK);
    e.set_text(block);
    e.set_bound(size);
  } else {
    const uint32_t block = m.dos_memory().heap().allocate(uint32_t(size) + 32);
    if (block == 0) return fail(Error::XSpace);
    const uint16_t start = uint16_t((block + 31) & ~15u);
    uint8_t* ds = in.ds();
    if (!read_whole_file(m, handle, {ds + start, size}, file_size)) {
      m.dos_memory().heap().release(block);
      return fail(Error::File);
    }
    // The text ends with a zero byte like every string variable's (the block has room).
    ds[start + size] = 0;
    const std::string kept = heap_name(name);
    std::memcpy(ds + block, kept.data(), kept.size());
    e.set_data(uint16_t(block));
    e.set_text(start);
    e.set_bound(size);
    e.set_kind(VAR_STRING);
  }
  m.dos_files().close(handle);
}

}  // namespace qz

// The one data file of F:: opened (or created) for reading and writing by F:x, read and
// written in records, closed by the next F:x. The console device CON reads keys and shows
// what is written, like the rest of the program's input and output.
#include <string>

#include "files/file_access.h"
#include "machine/dos_files.h"
#include "runtime/errors.h"
#include "runtime/interpreter.h"
#include "runtime/keyboard.h"
#include "runtime/screen.h"

namespace qz {
namespace {

bool is_console(Interpreter& in) {
  return in.m.dos_files().device(in.files.data_file) == DosDevice::Console;
}

// A read from the console: keys echoed up to Enter (stored as CR LF) or a full record;
// backspace takes back a key. Ctrl-C ends the run, as it does at any key read of DOS.
long read_console(Interpreter& in, std::span<uint8_t> into) {
  std::size_t done = 0;
  while (done < into.size()) {
    const uint16_t code = get_key(in);
    if (code == 3) exit_program(in);
    if (code == 13) {
      put_char(in, 13);
      into[done++] = 13;
      if (done < into.size()) into[done++] = 10;
      break;
    }
    if (code == 8) {
      if (done > 0) {
        --done;
        for (uint8_t c : {8, 32, 8}) put_char(in, c);
      }
      continue;
    }
    into[done++] = uint8_t(code);
    put_char(in, code);
  }
  return long(done);
}

}  // namespace

void open_data_file(Interpreter& in) {
  FileState& f = in.files;
  Machine& m = in.m;
  if (f.data_file_open) {
    m.dos_files().close(f.data_file);
    f.data_file_open = false;
  }
  // The name is the rest of the line, trailing blanks aside; a colon as its fourth or
  // fifth character ends it there (CON: names CON, COM1: names COM1).
  const uint8_t* line = in.line() + in.cursor;
  std::string name;
  while (line[name.size()] != 0) name += char(line[name.size()]);
  while (!name.empty() && name.back() == ' ') name.pop_back();
  in.cursor = uint16_t(in.cursor + name.size());
  if (name.empty()) return;
  if (name.size() >= 4 && name[3] == ':') {
    name.resize(3);
  } else if (name.size() >= 5 && name[4] == ':') {
    name.resize(4);
  }
  // Opened for reading and writing; created when it does not exist, never cut short.
  const int handle =
      m.dos_files().exists(name) ? m.dos_files().open(name, 2) : m.dos_files().create(name);
  if (handle < 0) {
    report_error(in, Error::Open);
    return;
  }
  f.data_file = handle;
  f.data_file_open = true;
}

long read_data_file(Interpreter& in, std::span<uint8_t> into) {
  if (is_console(in)) return read_console(in, into);
  return in.m.dos_files().read(in.files.data_file, into.data(), into.size());
}

bool write_data_file(Interpreter& in, std::span<const uint8_t> bytes) {
  if (is_console(in)) {
    for (uint8_t c : bytes) put_char(in, c);
    return true;
  }
  return in.m.dos_files().write(in.files.data_file, bytes.data(), bytes.size()) ==
         long(bytes.size());
}

}  // namespace qz

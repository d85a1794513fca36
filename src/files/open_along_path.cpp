// Opening a file for reading along the search path, and telling its size.
#include "files/file_access.h"
#include "machine/dos_files.h"
#include "program/program_file.h"
#include "runtime/interpreter.h"

namespace qz {

long open_along_path(Interpreter& in, std::string_view name, bool along_path, int& handle) {
  Machine& m = in.m;
  const HostPath file = along_path ? search_path(m, name, "QZPATH").file : m.names().resolve(name);
  handle = m.dos_files().open(file, 0);
  if (handle < 0) return -1;
  const long size = m.dos_files().seek(handle, 0, 2);
  if (size < 0 || m.dos_files().seek(handle, 0, 0) < 0) {
    m.dos_files().close(handle);
    handle = -1;
    return -1;
  }
  return size;
}

}  // namespace qz

// F: gives programs three kinds of file access, chosen by modifier letters: whole files
// loaded into variables (j), the data file and the memory buffer (x, with h for the
// buffer), and records read or written at byte positions (the direction letter i or o).
#include "files/file_access.h"
#include "files/statements.h"
#include "runtime/interpreter.h"

namespace qz {

void file_statement(Interpreter& in) {
  if (in.mods.j) {
    load_file_into_variable(in);
  } else if (in.mods.x) {
    if (in.mods.h) {
      allocate_buffer(in);
    } else {
      open_data_file(in);
    }
  } else {
    transfer_record(in);
  }
}

}  // namespace qz

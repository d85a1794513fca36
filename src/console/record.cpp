// K: appends one line (the value of its expression, CR LF) to the record file, opening and
// closing the file each time so that it is complete after every statement.
#include "expr/evaluator.h"
#include "expr/variable_store.h"
#include "runtime/errors.h"
#include "runtime/handlers.h"
#include "runtime/interpreter.h"

namespace qz {

void record_statement(Interpreter& in) {
  Machine& m = in.m;
  const char* name = in.options.record_file.data();
  int handle = -1;
  if (name[0] != 0) {
    if (m.dos_exists(name)) {
      handle = m.dos_open(name, 1);
      if (handle >= 0 && m.dos_seek(handle, 0, 2) < 0) {
        m.dos_close(handle);
        handle = -1;
      }
    } else {
      handle = m.dos_create(name);
    }
  }
  if (handle < 0) {
    report_error(in, Error::Open);
    return;
  }
  if (eval_expression(in)) {
    StringRef text = pop_string(in);
    static constexpr uint8_t LINE_END[2] = {13, 10};
    long start = m.dos_seek(handle, 0, 1);
    bool written = m.dos_write(handle, text.text, text.length) == long(text.length) &&
                   m.dos_write(handle, LINE_END, 2) == 2;
    if (!written) {
      // A full or failing disk: take back the partial line, so the file holds only whole
      // records, and say so rather than lose the record silently.
      if (start >= 0 && m.dos_seek(handle, start, 0) == start) m.dos_truncate(handle);
      m.dos_close(handle);
      report_error(in, Error::Open);
      return;
    }
  }
  if (!m.dos_close(handle)) report_error(in, Error::Open);
}

}  // namespace qz

// K: appends one line (the value of its expression, CR LF) to the record file, opening and
// closing the file each time so that it is complete after every statement.
#include <string>

#include "console/statements.h"
#include "expr/evaluator.h"
#include "expr/variable_store.h"
#include "machine/dos_files.h"
#include "runtime/errors.h"
#include "runtime/interpreter.h"

namespace qz {

void record_statement(Interpreter& in) {
  Machine& m = in.m;
  const char* name = in.options.record_file.data();
  // Appended, so that lessons sharing a record file (a class on one folder) keep every
  // record whole: each record and its line end go in one write at the file's end.
  const int handle = name[0] != 0 ? m.dos_files().open_append(name) : -1;
  if (handle < 0) {
    report_error(in, Error::Open);
    return;
  }
  if (eval_expression(in)) {
    const StringRef text = pop_string(in);
    std::string record(reinterpret_cast<const char*>(text.text), text.length);
    record += "\r\n";
    const long written =
        m.dos_files().write(handle, reinterpret_cast<const uint8_t*>(record.data()), record.size());
    if (written != long(record.size())) {
      // A full or failing disk: take back a partial line when it is still the file's last,
      // so the file holds only whole records, and say so rather than lose it silently.
      if (written > 0) m.dos_files().take_back(handle, std::size_t(written));
      m.dos_files().close(handle);
      report_error(in, Error::Open);
      return;
    }
  }
  if (!m.dos_files().close(handle)) report_error(in, Error::Open);
}

}  // namespace qz

// A record transfer of F: (neither j nor x): the data file is positioned, or a place in the
// memory buffer chosen (h), and with the direction letter o a string is written there, with
// i a string variable is read from there. A string variable always receives exactly its
// capacity (`bound`) of bytes: records are fixed-length, and the bytes a file does not
// have are 0xFF.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "expr/evaluator.h"
#include "expr/variable_store.h"
#include "files/file_access.h"
#include "machine/dos_files.h"
#include "runtime/errors.h"
#include "runtime/interpreter.h"
#include "runtime/line_cursor.h"

namespace qz {
namespace {

constexpr uint8_t PAST_THE_END = 0xFF;
// Data-file positions are 32-bit; the host keeps them below 2 GiB.
constexpr double MAX_POSITION = 2147483647.0;

// The bytes to write: a plain string variable counts with its whole capacity, anything
// else with its length; a length given after a comma (buffer only) replaces either. Taken
// as a data-segment offset, so that bytes past a short string are read as the program's
// memory holds them.
struct Record {
  uint16_t ds_offset = 0;
  uint16_t length = 0;
};

bool read_record_to_write(Interpreter& in, bool whole_variable, Record& r) {
  if (!eval_expression(in)) {
    report_error(in, Error::Syntax);
    return false;
  }
  if (whole_variable && top_is_variable(in) && top_variable(in).kind() == VAR_STRING) {
    const VariableEntry e = top_variable(in);
    drop_operand(in);
    r = {e.text(), e.bound()};
    return true;
  }
  const StringRef s = pop_string(in);
  r = {uint16_t(s.text - in.ds()), s.length};
  return true;
}

void write_record(Interpreter& in, double position) {
  const bool to_buffer = in.mods.h;
  Record r;
  if (!read_record_to_write(in, to_buffer, r)) return;
  Memory& mem = in.m.memory();
  if (!to_buffer) {
    std::vector<uint8_t> bytes(r.length);
    for (uint16_t i = 0; i < r.length; ++i)
      bytes[i] = mem.read8(DATA_SEG, uint16_t(r.ds_offset + i));
    // A short write (a full disk) is said, not passed over.
    if (!write_data_file(in, bytes)) report_error(in, Error::File);
    return;
  }
  skip_blanks(in);
  if (in.at_cursor() == ',') {
    ++in.cursor;
    const int16_t length = eval_int(in);
    if (length == NO_VALUE) {
      report_error(in, Error::Syntax);
      return;
    }
    if (length < 0) {
      report_error(in, Error::Subscript);
      return;
    }
    r.length = uint16_t(length);
  }
  if (!buffer_holds(in, position, r.length)) {
    report_error(in, Error::Subscript);
    return;
  }
  data_segment_to_buffer(in, r.ds_offset, uint32_t(position), r.length);
}

void read_record(Interpreter& in, double position) {
  skip_blanks(in);
  if (!lookup_variable(in, false) || !top_is_variable(in) ||
      top_variable(in).kind() != VAR_STRING) {
    report_error(in, Error::Variable);
    return;
  }
  const VariableEntry e = top_variable(in);
  drop_operand(in);
  const uint16_t text = e.text(), bound = e.bound();
  Memory& mem = in.m.memory();
  if (in.mods.h) {
    // A read is held to the same bounds as a write, so it never reaches past the buffer.
    if (!buffer_holds(in, position, bound)) {
      report_error(in, Error::Subscript);
      return;
    }
    buffer_to_data_segment(in, uint32_t(position), text, bound);
  } else {
    std::vector<uint8_t> bytes(bound, PAST_THE_END);
    const long n = read_data_file(in, bytes);
    // A failed read gives no bytes: the record is all 0xFF, and the failure is said.
    if (n < 0) std::fill(bytes.begin(), bytes.end(), PAST_THE_END);
    for (uint16_t i = 0; i < bound; ++i) mem.write8(DATA_SEG, uint16_t(text + i), bytes[i]);
    if (n < 0) {
      mem.write8(DATA_SEG, uint16_t(text + bound), 0);
      report_error(in, Error::File);
      return;
    }
  }
  mem.write8(DATA_SEG, uint16_t(text + bound), 0);
}

}  // namespace

void transfer_record(Interpreter& in) {
  FileState& f = in.files;
  const bool to_buffer = in.mods.h;
  // Without h the data file is needed; without one there is nothing to read or write.
  if (!to_buffer && !f.data_file_open) {
    report_error(in, Error::File);
    return;
  }
  if (!eval_expression(in)) {
    report_error(in, Error::Syntax);
    return;
  }
  const double position = std::trunc(double(pop_number(in)));
  if (!to_buffer) {
    // A position the file cannot have moves nothing and transfers nothing.
    if (!(position >= 0 && position <= MAX_POSITION) ||
        in.m.dos_files().seek(f.data_file, long(position), 0) < 0) {
      report_error(in, Error::File);
      return;
    }
  }
  skip_blanks(in);
  if (in.at_cursor() == ',') ++in.cursor;
  skip_blanks(in);
  if (in.direction == 'o') {
    write_record(in, position);
  } else if (in.direction == 'i') {
    read_record(in, position);
  }
}

}  // namespace qz

// The memory buffer of F:: one DOS block for the whole run, of the size the first F:xh
// asks for, read and written in records like the data file.
#include <cmath>

#include "expr/evaluator.h"
#include "expr/variable_store.h"
#include "files/file_access.h"
#include "machine/dos_memory.h"
#include "runtime/errors.h"
#include "runtime/interpreter.h"

namespace qz {

void allocate_buffer(Interpreter& in) {
  FileState& f = in.files;
  if (f.buffer_segment != 0) return;  // there is one buffer for the run
  if (!eval_expression(in)) {
    report_error(in, Error::Syntax);
    return;
  }
  const float size = pop_number(in);
  // trunc(S / 16) + 1 paragraphs; a size DOS cannot give (negative, too large, not a
  // number) is refused like one it has no room for.
  const double paragraphs = std::trunc(double(size) / 16) + 1;
  const uint16_t segment = paragraphs >= 1 && paragraphs <= 0xFFFF
                               ? in.m.dos_memory().alloc_block(uint32_t(paragraphs))
                               : 0;
  if (segment == 0) {
    // The size is kept only with the buffer, so that a refused buffer admits no transfer.
    report_error(in, Error::XSpace);
    return;
  }
  f.buffer_segment = segment;
  f.buffer_size = size;
}

bool buffer_holds(const Interpreter& in, double position, uint32_t count) {
  const FileState& f = in.files;
  return f.buffer_segment != 0 && position >= 0 && position + count < double(f.buffer_size);
}

namespace {

// The buffer's byte `position` as a segment and an offset below 16.
uint16_t place_segment(const Interpreter& in, uint32_t position) {
  return uint16_t(in.files.buffer_segment + position / 16);
}

}  // namespace

void buffer_to_data_segment(Interpreter& in, uint32_t position, uint16_t ds_offset,
                            uint16_t count) {
  in.m.memory().copy(DATA_SEG, ds_offset, place_segment(in, position), uint16_t(position % 16),
                     count);
}

void data_segment_to_buffer(Interpreter& in, uint16_t ds_offset, uint32_t position,
                            uint16_t count) {
  in.m.memory().copy(place_segment(in, position), uint16_t(position % 16), DATA_SEG, ds_offset,
                     count);
}

}  // namespace qz

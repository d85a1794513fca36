// The LabelTable: label lines are entered as the dispatcher first passes them, references
// are looked up by name and then replaced in the program text by a LabelToken.
#include "interp/labels.h"

#include <cstring>

#include "interp/line_steps.h"
#include "runtime/errors.h"
#include "runtime/interpreter.h"
#include "runtime/line_cursor.h"

namespace qz {
namespace {

bool is_name_char(uint8_t c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

uint8_t* entry_at(Interpreter& in, uint16_t index) {
  return in.ds() + uint16_t(in.pools.label_table + index * LABEL_ENTRY_SIZE);
}

uint16_t entry_offset(Interpreter& in, uint16_t index) {
  const uint8_t* e = entry_at(in, index);
  return uint16_t(e[8] | (e[9] << 8));
}

// Reads a label name or LabelToken at the line cursor into `buffer`.
bool scan_name(Interpreter& in, std::array<uint8_t, 9>& buffer) {
  const uint16_t after = read_label_reference(in.line(), in.cursor, buffer);
  if (after == 0) return false;
  in.cursor = after;
  return true;
}

}  // namespace

uint16_t read_label_reference(const uint8_t* line, uint16_t at, std::array<uint8_t, 9>& name) {
  if (line[at] == LABEL_TOKEN) {
    name.fill(0);
    name[0] = LABEL_TOKEN;
    name[1] = line[at + 1];
    // A token byte at the very end of a line has no index: never step past the line end.
    at = uint16_t(at + (name[1] != 0 ? 2 : 1));
    while (line[at] == FILL_BYTE) ++at;
    return at;
  }
  if (!is_name_char(line[at])) return 0;
  int n = 0;
  while (n < 8 && is_name_char(line[at])) name[n++] = to_lower(line[at++]);
  while (n < 9) name[n++] = 0;
  return at;
}

bool label_matches(const uint8_t* label, const uint8_t* reference) {
  // A short reference compares with the first 6 characters of the label, a longer one
  // with the whole name; the unused ends of both are zero.
  int length = 0;
  while (length < 8 && reference[length] != 0) ++length;
  const int compared = length <= SHORT_LABEL ? SHORT_LABEL : 8;
  for (int i = 0; i < compared; ++i) {
    const uint8_t r = i < length ? reference[i] : 0;
    if (label[i] != r) return false;
    if (r == 0) return true;
  }
  return true;
}

bool scan_label_name(Interpreter& in) {
  const uint16_t start = in.cursor;
  if (!scan_name(in, in.flow.name)) return false;
  in.flow.name_start = start;
  return true;
}

int32_t find_label(Interpreter& in) {
  FlowState& f = in.flow;
  if (f.name[0] == LABEL_TOKEN) {
    const uint8_t relative = uint8_t(f.name[1] - 32);
    if (relative < f.forgotten.size()) return f.forgotten[relative];
    const uint16_t index = uint16_t(f.label_base + relative);
    if (index >= f.table_end) return -1;
    return entry_offset(in, index);
  }
  uint64_t key;
  std::memcpy(&key, f.name.data(), sizeof key);
  FlowState::LastLookup& last = f.last_lookup;
  int32_t found = -1;
  const uint64_t epoch = label_epoch(in);
  if (last.valid && last.name == key && last.epoch == epoch && last.base == f.label_base &&
      last.end == f.table_end) {
    found = last.index;
  } else {
    for (uint16_t i = f.label_base; i < f.table_end; ++i) {
      if (label_matches(entry_at(in, i), f.name.data())) {
        found = i;
        break;
      }
    }
    last = {key, epoch, f.label_base, f.table_end, found, true};
  }
  if (found >= 0) {
    const uint16_t i = uint16_t(found);
    const uint16_t relative = uint16_t(i - f.label_base);
    // Token numbers that stood for labels since forgotten are not given out again.
    if (!in.no_patch && f.name[1] != 0 && relative < LABEL_TOKEN_LIMIT &&
        relative >= f.forgotten.size()) {
      // The name was read from the current line: the same place in the program text.
      const uint32_t at = uint32_t(in.current_offset) + f.name_start;
      if (at + 1 < in.text_length) {
        Memory& mem = in.m.memory();
        mem.write8(in.text_segment, uint16_t(at), LABEL_TOKEN);
        mem.write8(in.text_segment, uint16_t(at + 1), uint8_t(relative + 32));
      }
    }
    return entry_offset(in, i);
  }
  return -1;
}

void define_label(Interpreter& in) {
  ++in.cursor;
  if (in.at_cursor() <= 32) {
    mark_anonymous_label(in);
    return;
  }
  if (!scan_name(in, in.label_name) || in.label_name[0] == LABEL_TOKEN) {
    in.label_name[0] = 0;
    return;
  }
  if (in.current_offset < in.high_water) return;  // passed before: already entered
  FlowState& f = in.flow;
  if (f.table_end >= LABEL_CAPACITY) {
    report_error(in, Error::LSpace);
    return;
  }
  uint8_t* e = entry_at(in, f.table_end);
  std::memcpy(e, in.label_name.data(), 8);
  e[8] = uint8_t(in.current_offset);
  e[9] = uint8_t(in.current_offset >> 8);
  ++f.table_end;
}

void forget_labels(Interpreter& in) {
  // The section's space is free again, but a LabelToken in the text must still reach the
  // label it was written for: keep the offsets of the entries tokens may name.
  FlowState& f = in.flow;
  for (uint16_t i = uint16_t(f.label_base + f.forgotten.size());
       i < f.table_end && i - f.label_base < LABEL_TOKEN_LIMIT; ++i) {
    f.forgotten.push_back(entry_offset(in, i));
  }
  f.table_end = f.label_base;
  ++f.epoch;
}

void clear_labels(Interpreter& in) {
  FlowState& f = in.flow;
  f.label_base = f.table_end = 0;
  ++f.epoch;
  f.forgotten.clear();
  f.callers_forgotten.clear();
}

}  // namespace qz

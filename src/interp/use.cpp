// U: calls a labelled part of the program, or a program file of that name loaded as a
// module; E: (and the end of the text) returns, optionally jumping to a label afterwards,
// looked for in the caller and outward.
#include <cstring>
#include <string>
#include <utility>

#include "interp/handlers.h"
#include "interp/labels.h"
#include "machine/dos_memory.h"
#include "program/program_file.h"
#include "runtime/errors.h"
#include "runtime/interpreter.h"
#include "runtime/line_cursor.h"
#include "runtime/screen.h"

namespace qz {
namespace {

// One UseFrame of the UseStack, in its field order.
struct UseFrame {
  uint16_t segment, return_offset, length, label_base, high_water, a_line, p_line;
};

uint8_t* frame_at(Interpreter& in, uint16_t index) {
  return in.ds() + ds::USE_STACK + index * USE_FRAME_SIZE;
}

void store_frame(Interpreter& in, uint16_t index, const UseFrame& f) {
  const uint16_t fields[7] = {f.segment,    f.return_offset, f.length, f.label_base,
                              f.high_water, f.a_line,        f.p_line};
  uint8_t* p = frame_at(in, index);
  for (uint16_t v : fields) {
    *p++ = uint8_t(v);
    *p++ = uint8_t(v >> 8);
  }
}

UseFrame load_frame(Interpreter& in, uint16_t index) {
  uint16_t fields[7];
  const uint8_t* p = frame_at(in, index);
  for (uint16_t& v : fields) {
    v = uint16_t(p[0] | (p[1] << 8));
    p += 2;
  }
  return {fields[0], fields[1], fields[2], fields[3], fields[4], fields[5], fields[6]};
}

// The text at the line cursor, if any, names a label to jump to: in a file where the
// name was not read from the current line, so no token may be written.
void jump_to_rest(Interpreter& in) {
  in.no_patch = true;
  jump_statement(in);
}

// Returns from the innermost use. `with_label`: text left at the line cursor is a label to
// jump to afterwards (E:, not the end of the text).
void return_from_use(Interpreter& in, bool with_label) {
  FlowState& f = in.flow;
  for (;;) {
    if (f.use_depth == 0) {
      // An E: label looked for outward through every caller: it is nowhere.
      if (in.search == SearchKind::Label && in.outward_search) report_label_not_found(in);
      exit_program(in);
    }
    --f.use_depth;
    const UseFrame frame = load_frame(in, f.use_depth);
    in.next_offset = frame.return_offset;
    in.text_length = frame.length;
    f.a_line = frame.a_line;
    f.p_line = frame.p_line;
    in.end_of_program = false;

    if (frame.segment == in.text_segment) {
      in.use_in_progress = false;
      // An outward search came back through a use within the same file, whose text it
      // has searched to the end already: go on returning outward.
      if (in.search == SearchKind::Label && in.outward_search) continue;
      if (with_label && in.at_cursor() != 0) jump_to_rest(in);
      return;
    }

    // Leaving a module: its block and its labels go.
    in.m.dos_memory().free_block(in.text_segment);
    in.lines.forget_text(in.text_segment);
    in.text_segment = frame.segment;
    in.high_water = frame.high_water;
    f.table_end = f.label_base;
    f.label_base = frame.label_base;
    ++f.epoch;
    if (!f.callers_forgotten.empty()) {
      f.forgotten = std::move(f.callers_forgotten.back());
      f.callers_forgotten.pop_back();
    }
    in.use_in_progress = false;
    if (in.search == SearchKind::Label && in.outward_search) {
      resume_label_search(in);
    } else if (with_label && in.at_cursor() != 0) {
      in.outward_search = true;
      jump_to_rest(in);
    }
    return;
  }
}

}  // namespace

void use_statement(Interpreter& in) {
  FlowState& f = in.flow;
  if (f.use_depth >= USE_FRAMES) {
    report_error(in, Error::USpace);
    return;
  }
  store_frame(in, f.use_depth,
              {in.text_segment, in.next_offset, in.text_length, f.label_base, in.high_water,
               f.a_line, f.p_line});
  ++f.use_depth;
  in.use_in_progress = true;
  jump_statement(in);
}

void end_statement(Interpreter& in) {
  return_from_use(in, true);
}

void end_of_program(Interpreter& in) {
  switch (in.search) {
    case SearchKind::None:
      // The end of the text returns like an E: without a label; whatever an earlier line
      // left at the line cursor is not taken for one.
      return_from_use(in, false);
      return;
    case SearchKind::Offset:
      // An offset beyond the text: the search ends with the text, as the text's end.
      in.search = SearchKind::None;
      return_from_use(in, false);
      return;
    case SearchKind::Label:
      if (in.outward_search) {
        return_from_use(in, false);  // goes on in the caller, or reports at the last one
      } else if (in.use_in_progress) {
        load_module(in);
      } else {
        report_label_not_found(in);
      }
      return;
  }
}

void resume_label_search(Interpreter& in) {
  FlowState& f = in.flow;
  f.name = in.search_target;
  in.no_patch = true;
  const int32_t offset = find_label(in);
  if (offset >= 0) {
    in.next_offset = uint16_t(offset);
    in.search = SearchKind::None;
    in.outward_search = in.use_in_progress = false;
    return;
  }
  in.search = SearchKind::Label;
  in.search_resume = in.next_offset;
  in.next_offset = in.high_water;
}

void load_module(Interpreter& in) {
  FlowState& f = in.flow;
  in.use_in_progress = false;
  in.end_of_program = false;
  in.search = SearchKind::None;

  const bool plain = in.mods.j && in.mods.h;
  std::string name(reinterpret_cast<const char*>(in.search_target.data()),
                   strnlen(reinterpret_cast<const char*>(in.search_target.data()), 8));
  name.append(plain ? ".QZL" : ".QZX");
  const long size = program_file_size(in.m, name);
  if (size < 0) {
    put_text(in, name);
    put_text(in, " not found");
    put_char(in, 13);
    in.next_offset = in.search_resume;
    if (f.use_depth > 0) --f.use_depth;  // the frame the U: pushed
    return;
  }
  // A program text is addressed with 16-bit offsets.
  if (size > 0xFFFF) {
    report_error(in, Error::File);
    exit_program(in);
  }
  const uint16_t block = in.m.dos_memory().alloc_block(uint32_t(size) / 16 + 1);
  if (block == 0) {
    report_error(in, Error::MSpace);
    exit_program(in);
  }
  const LoadMode mode = plain ? LoadMode::Plain : LoadMode::Unscramble;
  const uint32_t length = load_program(in.m, block, name, mode, uint32_t(size));
  if (length == 0) {
    in.m.dos_memory().free_block(block);
    report_error(in, Error::File);
    exit_program(in);
  }
  in.lines.forget_text(block);
  in.text_segment = block;
  in.text_length = uint16_t(length);
  in.next_offset = 0;

  // The caller's section and high-water mark as they are now, after the search.
  if (f.use_depth > 0) {
    const uint16_t top = uint16_t(f.use_depth - 1);
    UseFrame frame = load_frame(in, top);
    frame.label_base = f.label_base;
    frame.high_water = in.high_water;
    store_frame(in, top, frame);
  }
  f.label_base = f.table_end;
  ++f.epoch;
  f.callers_forgotten.push_back(std::move(f.forgotten));
  f.forgotten.clear();
  in.high_water = 0;
  f.a_line = f.p_line = 0;

  // Start at the label named after the module's name, found by a search of the module.
  const std::size_t n = strnlen(reinterpret_cast<const char*>(f.module_label.data()), 10);
  std::memcpy(in.line(), f.module_label.data(), n);
  in.line()[n] = 0;
  in.cursor = 0;
  if (n != 0) {
    in.no_patch = true;
    jump_statement(in);
  }
}

}  // namespace qz

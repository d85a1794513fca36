// L: replaces the main program by another program file and runs it, from its start or
// from a label; variables survive unless the x modifier clears them.
#include <string>
#include <vector>

#include "expr/variable_store.h"
#include "interp/handlers.h"
#include "interp/labels.h"
#include "machine/dos_memory.h"
#include "program/program_file.h"
#include "runtime/errors.h"
#include "runtime/interpreter.h"
#include "runtime/line_cursor.h"

namespace qz {

void link_statement(Interpreter& in) {
  FlowState& f = in.flow;
  std::string name;
  while (in.at_cursor() > ' ' && in.at_cursor() != ',')
    name.push_back(char(in.line()[in.cursor++]));
  const bool plain = in.mods.j && in.mods.h;
  name.append(plain ? ".QZL" : ".QZX");
  const LoadMode mode = plain ? LoadMode::Plain : LoadMode::Unscramble;

  const uint16_t running = in.text_segment;
  const uint32_t length = load_program(in.m, in.main_segment, name, mode, in.max_program_length);
  if (length == 0) {
    report_error(in, Error::Link);
    exit_program(in);
  }
  if (length >= in.max_program_length) {
    report_error(in, Error::ProgramTooLong);
    exit_program(in);
  }
  in.lines.forget_text(in.main_segment);
  in.text_segment = in.main_segment;
  in.text_length = uint16_t(length);

  clear_labels(in);
  in.high_water = in.next_offset = 0;
  f.a_line = f.p_line = 0;
  in.search = SearchKind::None;
  in.outward_search = in.use_in_progress = false;

  // Every module block goes, once each: the running one and those of the callers.
  std::vector<uint16_t> blocks{running};
  for (uint16_t i = 0; i < f.use_depth; ++i) {
    const uint8_t* frame = in.ds() + ds::USE_STACK + i * USE_FRAME_SIZE;
    blocks.push_back(uint16_t(frame[0] | (frame[1] << 8)));
  }
  std::vector<uint16_t> freed;
  for (uint16_t segment : blocks) {
    if (segment == in.main_segment) continue;
    bool seen = false;
    for (uint16_t s : freed) seen = seen || s == segment;
    if (seen) continue;
    in.m.dos_memory().free_block(segment);
    in.lines.forget_text(segment);
    freed.push_back(segment);
  }
  f.use_depth = 0;

  if (in.mods.x) clear_variables(in);

  skip_blanks(in);
  if (in.at_cursor() == ',') {
    ++in.cursor;
    skip_blanks(in);
    // The label is looked for in the new text, which this line is not part of.
    in.no_patch = true;
    jump_statement(in);
  }
}

}  // namespace qz

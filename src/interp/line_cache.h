// What fetching a line learns once per line of a program text: where the line ends and
// where the next line starts. Each program text (by the segment of its block) has its
// own table, indexed by line offset; a table is dropped whenever its text may have
// changed other than by token bytes (a program file loaded into the block, a block freed,
// a byte written into the block by the program). A line's decoded form is kept here too;
// it checks the line's text itself each time it is used.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "interp/decoded_line.h"

namespace qz {

class LineCache {
 public:
  // One line: the position of its line end in the LineBuffer and the offset of the next
  // line (never 0 for a line that was scanned, so 0 marks an unknown line).
  struct Line {
    uint16_t end = 0;
    uint16_t next = 0;
    uint32_t decoded = 0;  // 1 + the index of its decoded form, 0 for none yet
  };

  // The table of the text at `segment` of `length` bytes, made empty when it was made for
  // another length.
  Line* table(uint16_t segment, uint16_t length) {
    if (current_ && current_->segment == segment && current_->length == length) {
      return current_->lines.get();
    }
    return switch_text(segment, length);
  }

  // The decoded form of a line of the table `table` last gave (an empty one at first).
  DecodedLine& decoded(Line& line) {
    std::vector<DecodedLine>& forms = current_->decoded;
    if (line.decoded == 0) {
      forms.emplace_back();
      line.decoded = uint32_t(forms.size());
    }
    return forms[line.decoded - 1];
  }

  // The text of the block at `segment` was replaced or the block freed.
  void forget_text(uint16_t segment);
  // Every table goes (a new program text whose block is not known).
  void forget_all();
  // A byte at this linear address was written by the program: a table whose text holds
  // it goes.
  void memory_written(uint32_t linear);

 private:
  struct Text {
    uint16_t segment = 0;
    uint16_t length = 0;
    std::unique_ptr<Line[]> lines;
    std::vector<DecodedLine> decoded;
  };
  Line* switch_text(uint16_t segment, uint16_t length);

  std::vector<std::unique_ptr<Text>> texts_;
  Text* current_ = nullptr;
};

}  // namespace qz

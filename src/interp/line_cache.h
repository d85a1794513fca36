// What fetching a line learns once per line of a program text: where the line ends and
// where the next line starts. Each program text (by the segment of its block) has its
// own table, indexed by line offset; a table is dropped whenever its text may have
// changed other than by token bytes (a program file loaded into the block, a block freed,
// a byte written into the block by the program).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace qz {

class LineCache {
 public:
  // One line: the position of its line end in the LineBuffer and the offset of the next
  // line (never 0 for a line that was scanned, so 0 marks an unknown line).
  struct Line {
    uint16_t end = 0;
    uint16_t next = 0;
  };

  // The table of the text at `segment` of `length` bytes, made empty when it was made for
  // another length.
  Line* table(uint16_t segment, uint16_t length) {
    if (current_ && current_->segment == segment && current_->length == length) {
      return current_->lines.get();
    }
    return switch_text(segment, length);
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
  };
  Line* switch_text(uint16_t segment, uint16_t length);

  std::vector<std::unique_ptr<Text>> texts_;
  Text* current_ = nullptr;
};

}  // namespace qz

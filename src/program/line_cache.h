// What fetching a line learns once per line of a program text: where the line ends and
// where the next line starts. Each program text (by the segment of its block) has its
// own table, indexed by line offset; a table is dropped whenever its text may have
// changed other than by token bytes (a program file loaded into the block, a block freed,
// a byte written into the block by the program). Beside each line the cache keeps the
// caller's decoded form of it (`Decoded`); the decoded form checks the line's text itself
// each time it is used.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace qz {

// One line: the position of its line end in the LineBuffer and the offset of the next
// line (never 0 for a line that was scanned, so 0 marks an unknown line).
struct LineEnds {
  uint16_t end = 0;
  uint16_t next = 0;
  uint32_t decoded = 0;  // 1 + the index of its decoded form, 0 for none yet
};

template <typename Decoded>
class LineCache {
 public:
  using Line = LineEnds;

  // The table of the text at `segment` of `length` bytes, made empty when it was made for
  // another length.
  Line* table(uint16_t segment, uint16_t length) {
    if (current_ && current_->segment == segment && current_->length == length) {
      return current_->lines.get();
    }
    return switch_text(segment, length);
  }

  // The decoded form of a line of the table `table` last gave (an empty one at first).
  Decoded& decoded(Line& line) {
    std::vector<Decoded>& forms = current_->decoded;
    if (line.decoded == 0) {
      forms.emplace_back();
      line.decoded = uint32_t(forms.size());
    }
    return forms[line.decoded - 1];
  }

  // The text of the block at `segment` was replaced or the block freed.
  void forget_text(uint16_t segment) {
    current_ = nullptr;
    std::erase_if(texts_, [&](const auto& t) { return t->segment == segment; });
  }
  // Every table goes (a new program text whose block is not known).
  void forget_all() {
    current_ = nullptr;
    texts_.clear();
  }
  // A byte at this linear address was written by the program: a table whose text holds
  // it goes.
  void memory_written(uint32_t linear) {
    std::erase_if(texts_, [&](const auto& t) {
      const uint32_t start = uint32_t(t->segment) << 4;
      const bool holds = linear >= start && linear < start + t->length;
      if (holds && t.get() == current_) current_ = nullptr;
      return holds;
    });
  }

 private:
  // Tables kept for texts other than the running one (callers of modules, freed blocks).
  static constexpr std::size_t KEPT_TEXTS = 8;

  struct Text {
    uint16_t segment = 0;
    uint16_t length = 0;
    std::unique_ptr<Line[]> lines;
    std::vector<Decoded> decoded;
  };

  Line* switch_text(uint16_t segment, uint16_t length) {
    auto it = std::find_if(texts_.begin(), texts_.end(),
                           [&](const auto& t) { return t->segment == segment; });
    if (it == texts_.end()) {
      if (texts_.size() >= KEPT_TEXTS) texts_.erase(texts_.begin());
      texts_.push_back(std::make_unique<Text>());
      it = texts_.end() - 1;
      (*it)->segment = segment;
    } else {
      // Most recently used last.
      std::rotate(it, it + 1, texts_.end());
      it = texts_.end() - 1;
    }
    Text& t = **it;
    if (!t.lines || t.length != length) {
      t.length = length;
      t.lines = std::make_unique<Line[]>(std::size_t(length) + 1);
      t.decoded.clear();
    }
    current_ = &t;
    return t.lines.get();
  }

  std::vector<std::unique_ptr<Text>> texts_;
  Text* current_ = nullptr;
};

}  // namespace qz

// What fetching a line learns once per line of a program text: where the line ends and
// where the next line starts, and beside it the caller's decoded form of the line
// (`Decoded`). Each program text (by the segment of its block) has its own table, indexed by
// line offset.
//
// The cache watches the memory of each text it keeps a table for (Memory::watch), so every
// write into a text, whoever makes it (the program's pokes, its machine code, a file read
// into memory, the interpreter's own tokens, a load of a new text into the block), moves the
// memory's watched version on. A table seen at a new version takes a new stamp; an entry
// scanned at an older stamp is scanned again when it is next fetched, and its decoded form
// is then given back empty. So an entry, and the decoded form made from its line, hold while
// its stamp is the table's: no writer has to tell the cache anything. The check costs one
// comparison of the version per fetch and one of the stamp per line.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "machine/memory.h"

namespace qz {

// One line: the position of its line end in the LineBuffer and the offset of the next
// line, as scanned when the table had the stamp `stamp` (0: never scanned).
struct LineEnds {
  // Set in `decoded` when the line is scanned again: its decoded form was made from the
  // line as it was before.
  static constexpr uint32_t RESCANNED = 0x8000'0000;

  uint16_t end = 0;
  uint16_t next = 0;
  uint32_t decoded = 0;  // 1 + the index of its decoded form, 0 for none yet; RESCANNED
  uint32_t stamp = 0;
};

// The table of a text as a fetch uses it: an entry holds when its stamp is `stamp`.
struct LineTable {
  LineEnds* lines;
  uint32_t stamp;
};

template <typename Decoded>
class LineCache {
 public:
  using Line = LineEnds;

  explicit LineCache(Memory& memory) : memory_(memory) {}
  ~LineCache() { forget_all(); }
  LineCache(const LineCache&) = delete;
  LineCache& operator=(const LineCache&) = delete;

  // The table of the text at `segment` of `length` bytes, made empty when it was made for
  // another length.
  LineTable table(uint16_t segment, uint16_t length) {
    Text* t = current_;
    if (t && t->segment == segment && t->length == length) [[likely]] {
      if (t->seen != memory_.watched_version()) [[unlikely]]
        renew(*t);
      return {t->lines.get(), t->stamp};
    }
    return switch_text(segment, length);
  }

  // The decoded form of a line of the table `table` last gave: an empty one at first and
  // whenever the line was scanned again since the form was made.
  [[gnu::always_inline]] Decoded& decoded(Line& line) {
    // One comparison for both: none yet (0 - 1 wraps round) and scanned again.
    if (line.decoded - 1 >= Line::RESCANNED - 1) [[unlikely]]
      return renew_decoded(line);
    return current_->decoded[line.decoded - 1];
  }

  // The decoded form of a line of the table `table` last gave, when one was made from the
  // line as it reads now; null otherwise (the caller then fetches the line).
  Decoded* decoded_if_made(const Line& line) { return decoded_if_made(line, decoded_forms()); }

  // The decoded forms of the table `table` last gave, for a caller that looks up many while
  // it makes none (making one may move them all) and takes no other table: then
  // decoded_if_made(line, forms) answers as decoded_if_made(line).
  Decoded* decoded_forms() { return current_->decoded.data(); }
  static Decoded* decoded_if_made(const Line& line, Decoded* forms) {
    if (line.decoded - 1 >= Line::RESCANNED - 1) [[unlikely]]
      return nullptr;
    return forms + (line.decoded - 1);
  }

  // The block at `segment` was freed (or its text replaced): its table goes.
  void forget_text(uint16_t segment) {
    current_ = nullptr;
    std::erase_if(texts_, [&](const auto& t) {
      if (t->segment != segment) return false;
      unwatch(*t);
      return true;
    });
  }
  // Every table goes.
  void forget_all() {
    current_ = nullptr;
    for (const auto& t : texts_) unwatch(*t);
    texts_.clear();
  }

 private:
  // Tables kept for texts other than the running one (callers of modules, freed blocks).
  static constexpr std::size_t KEPT_TEXTS = 8;

  struct Text {
    uint16_t segment = 0;
    uint16_t length = 0;
    std::unique_ptr<Line[]> lines;
    std::vector<Decoded> decoded;
    uint64_t seen = 0;   // the watched version the stamp was given at
    uint32_t stamp = 1;  // entries of this stamp hold
  };

  static uint32_t start_of(const Text& t) { return linear_address(t.segment, 0); }
  void unwatch(const Text& t) {
    if (t.lines) memory_.unwatch(start_of(t), t.length);
  }

  // The text may have been written since its stamp was given: a new stamp, so that each
  // entry is scanned again when it is next fetched. After 2^32 stamps the entries start
  // afresh, so that no old stamp is taken for a new one.
  void renew(Text& t) {
    t.seen = memory_.watched_version();
    if (++t.stamp == 0) {
      std::fill_n(t.lines.get(), std::size_t(t.length) + 1, Line{});
      t.decoded.clear();
      t.stamp = 1;
    }
  }

  // A line's decoded form made anew: none yet, or scanned again since it was made.
  [[gnu::noinline]] Decoded& renew_decoded(Line& line) {
    std::vector<Decoded>& forms = current_->decoded;
    if (line.decoded == 0) {
      forms.emplace_back();
      line.decoded = uint32_t(forms.size());
    } else {
      line.decoded &= ~Line::RESCANNED;
      forms[line.decoded - 1] = Decoded{};
    }
    return forms[line.decoded - 1];
  }

  LineTable switch_text(uint16_t segment, uint16_t length) {
    auto it = std::find_if(texts_.begin(), texts_.end(),
                           [&](const auto& t) { return t->segment == segment; });
    if (it == texts_.end()) {
      if (texts_.size() >= KEPT_TEXTS) {
        unwatch(*texts_.front());
        texts_.erase(texts_.begin());
      }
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
      unwatch(t);
      t.length = length;
      t.lines = std::make_unique<Line[]>(std::size_t(length) + 1);
      t.decoded.clear();
      memory_.watch(start_of(t), length);
      t.seen = memory_.watched_version();
    } else if (t.seen != memory_.watched_version()) {
      renew(t);
    }
    current_ = &t;
    return {t.lines.get(), t.stamp};
  }

  Memory& memory_;
  std::vector<std::unique_ptr<Text>> texts_;
  Text* current_ = nullptr;
};

}  // namespace qz

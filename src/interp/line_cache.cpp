/*
 * Finds or makes the line table of a program text by the segment of its block, keeping texts_ in
 * order from least to most recently used so that the oldest goes once KEPT_TEXTS are held;
 * forget_text, forget_all and memory_written drop tables and clear current_ when needed, so the
 * next table() call comes through switch_text.
 */
#include "interp/line_cache.h"

#include <algorithm>

namespace qz {
namespace {

// Tables kept for texts other than the running one (callers of modules, freed blocks).
constexpr std::size_t KEPT_TEXTS = 8;

}  // namespace

LineCache::Line* LineCache::switch_text(uint16_t segment, uint16_t length) {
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
  // A text met again with another length gets length + 1 zeroed Lines, and its decoded forms go,
  // because Line::decoded indexes them.
  if (!t.lines || t.length != length) {
    t.length = length;
    t.lines = std::make_unique<Line[]>(std::size_t(length) + 1);
    t.decoded.clear();
  }
  current_ = &t;
  return t.lines.get();
}

void LineCache::forget_text(uint16_t segment) {
  current_ = nullptr;
  std::erase_if(texts_, [&](const auto& t) { return t->segment == segment; });
}

void LineCache::forget_all() {
  current_ = nullptr;
  texts_.clear();
}

void LineCache::memory_written(uint32_t linear) {
  std::erase_if(texts_, [&](const auto& t) {
    const uint32_t start = uint32_t(t->segment) << 4;
    const bool holds = linear >= start && linear < start + t->length;
    if (holds && t.get() == current_) current_ = nullptr;
    return holds;
  });
}

}  // namespace qz

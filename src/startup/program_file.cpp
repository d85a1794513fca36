#include "startup/program_file.h"

#include <algorithm>
#include <cstring>

#include "interp/interpreter.h"
#include "machine/machine.h"
#include "startup/scramble.h"

namespace qz {

uint32_t load_program_file(Machine& m, uint16_t segment, std::string_view name, LoadMode mode,
                           uint32_t maximum) {
  int handle = m.dos_open(name, 0);
  if (handle < 0) return 0;
  // The block holds at most 64 KiB from offset 0.
  uint32_t limit = std::min<uint32_t>(maximum, 0x10000);
  auto block = m.memory().span(linear_address(segment, 0), limit);
  long n = m.dos_read(handle, block.data(), block.size());
  m.dos_close(handle);
  if (n <= 0) return 0;  // a failed read counts as an empty file
  if (mode == LoadMode::Unscramble) unscramble_text(block.first(std::size_t(n)));
  return uint32_t(n);
}

std::string search_path(Machine& m, std::string_view name, std::string_view variable) {
  if (m.dos_exists(name)) return std::string(name);
  auto list = m.dos_getenv(variable);
  if (!list || list->empty()) return std::string(name);
  std::string_view rest = *list;
  while (!rest.empty()) {
    std::size_t end = rest.find(';');
    std::string candidate(rest.substr(0, end));
    // An empty entry gives "\" alone: the root of the current drive.
    if (candidate.empty() || (candidate.back() != '\\' && candidate.back() != '/')) {
      candidate += '\\';
    }
    candidate += name;
    if (candidate.size() < 256 && m.dos_exists(candidate)) {
      // The found name is built in the path buffer, as the lookup always has been.
      std::memcpy(m.ds() + ds::PATH_BUFFER, candidate.c_str(), candidate.size() + 1);
      return candidate;
    }
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
  return std::string(name);
}

namespace {

// Scans the line at `offset` of a text of `length` bytes: where its line end falls in the
// LineBuffer and the offset of the next line.
LineCache::Line scan_line(const uint8_t* text, uint32_t offset, uint32_t length) {
  const uint32_t available = length - offset;
  const uint32_t n = std::min<uint32_t>(ds::LINE_BUFFER_SIZE, available);
  const uint8_t* line = text + offset;
  uint32_t end = 0;
  while (end < n && line[end] >= 32) ++end;
  uint32_t next;
  if (end == ds::LINE_BUFFER_SIZE) {
    // Longer than a line can be: keep the first 257 characters and skip the rest of the
    // line in the text, so the next line starts where the author's next line starts.
    next = end;
    while (next < available && line[next] >= 32) ++next;
    if (next < available) ++next;
    --end;
  } else {
    // The byte after a line end is always skipped (the line feed of a CR LF pair), and so
    // is every further control byte, so empty lines vanish.
    next = end + 2;
  }
  while (next < available && line[next] < 32) ++next;
  return {uint16_t(end), uint16_t(std::min<uint32_t>(offset + next, length))};
}

}  // namespace

void fetch_line(Interpreter& in) {
  in.current_offset = in.next_offset;
  in.fetched_line = nullptr;
  const uint32_t offset = in.current_offset;
  if (offset >= in.text_length) {
    in.end_of_program = true;
    return;
  }
  in.cursor = 0;
  uint8_t* buf = in.line();
  const uint8_t* text = in.m.memory().data() + linear_address(in.text_segment, 0);
  LineCache::Line* lines = in.lines.table(in.text_segment, in.text_length);
  LineCache::Line& known = lines[offset];
  if (known.next == 0) known = scan_line(text, offset, in.text_length);
  // The line and its two terminating zeros; what follows them in the LineBuffer is never
  // scanned. Short lines go in whole 16-byte pieces (the text block is followed by more
  // memory, and the pieces stay inside the LineBuffer).
  const uint32_t end = known.end;
  const uint32_t available = in.text_length - offset;
  if (end + 2 <= 240 && end + 2 <= available) {
    for (uint32_t i = 0; i < end + 2; i += 16) std::memcpy(buf + i, text + offset + i, 16);
  } else {
    std::memcpy(buf, text + offset, std::min<uint32_t>(end, available));
  }
  buf[end] = 0;
  buf[end + 1] = 0;
  buf[ds::LINE_BUFFER_SIZE] = 0;
  in.next_offset = known.next;
  in.fetched_line = &known;
}

}  // namespace qz

#include "program/line_fetch.h"

#include <algorithm>
#include <cstring>

#include "machine/dos_memory.h"
#include "machine/memory.h"

namespace qz {

namespace {

// Scans the line at `offset` of a text of `length` bytes: where its line end falls in the
// LineBuffer and the offset of the next line.
LineEnds scan_line(const uint8_t* text, uint32_t offset, uint32_t length) {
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

void fetch_line(Memory& memory, LineState& in, LineTable table) {
  in.current_offset = in.next_offset;
  in.fetched_line = nullptr;
  const uint32_t offset = in.current_offset;
  if (offset >= in.text_length) {
    in.end_of_program = true;
    return;
  }
  in.cursor = 0;
  uint8_t* buf = memory.data() + linear_address(DATA_SEG, ds::LINE_BUFFER);
  const uint8_t* text = memory.data() + linear_address(in.text_segment, 0);
  LineEnds& known = table.lines[offset];
  if (known.stamp != table.stamp) [[unlikely]] {
    const LineEnds scanned = scan_line(text, offset, in.text_length);
    known.end = scanned.end;
    known.next = scanned.next;
    known.stamp = table.stamp;
    if (known.decoded != 0) known.decoded |= LineEnds::RESCANNED;
  }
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

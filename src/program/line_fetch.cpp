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

// Whether the current line, whose line end is at `end`, is copied in whole 16-byte pieces:
// a short line (the text block is followed by more memory, and the pieces stay inside the
// LineBuffer).
bool copied_in_pieces(const LineState& in, uint32_t end) {
  return end + 2 <= 240 && end + 2 <= uint32_t(in.text_length - in.current_offset);
}

}  // namespace

uint16_t line_extent(const LineState& in, uint16_t end) {
  if (copied_in_pieces(in, end)) return uint16_t((end + 2u + 15) & ~15u);
  return uint16_t(end + 2);
}

void copy_line(Memory& memory, const LineState& in, uint16_t line_end) {
  uint8_t* buf = memory.data() + linear_address(DATA_SEG, ds::LINE_BUFFER);
  const uint8_t* text = memory.data() + linear_address(in.text_segment, 0);
  const uint32_t offset = in.current_offset;
  // The line and its two terminating zeros; what follows them in the LineBuffer is never
  // scanned.
  const uint32_t end = line_end;
  if (copied_in_pieces(in, end)) {
    for (uint32_t i = 0; i < end + 2; i += 16) std::memcpy(buf + i, text + offset + i, 16);
  } else {
    std::memcpy(buf, text + offset, std::min<uint32_t>(end, in.text_length - offset));
  }
  buf[end] = 0;
  buf[end + 1] = 0;
  buf[ds::LINE_BUFFER_SIZE] = 0;
}

void copy_line_part(Memory& memory, const LineState& in, uint16_t line_end, uint16_t from,
                    uint16_t to) {
  const uint32_t end = line_end;
  if (!copied_in_pieces(in, end)) {
    copy_line(memory, in, line_end);
    return;
  }
  // The 16-byte pieces of copy_line that hold these bytes.
  uint8_t* buf = memory.data() + linear_address(DATA_SEG, ds::LINE_BUFFER);
  const uint8_t* line = memory.data() + linear_address(in.text_segment, in.current_offset);
  for (uint32_t i = from & ~15u; i < to; i += 16) std::memcpy(buf + i, line + i, 16);
  buf[end] = 0;
  buf[end + 1] = 0;
}

void fetch_line(Memory& memory, LineState& in, LineTable table) {
  in.current_offset = in.next_offset;
  in.fetched_line = nullptr;
  const uint32_t offset = in.current_offset;
  if (offset >= in.text_length) {
    in.end_of_program = true;
    return;
  }
  in.cursor = 0;
  const uint8_t* text = memory.data() + linear_address(in.text_segment, 0);
  LineEnds& known = table.lines[offset];
  if (known.stamp != table.stamp) [[unlikely]] {
    const LineEnds scanned = scan_line(text, offset, in.text_length);
    known.end = scanned.end;
    known.next = scanned.next;
    known.stamp = table.stamp;
    if (known.decoded != 0) known.decoded |= LineEnds::RESCANNED;
  }
  copy_line(memory, in, known.end);
  in.next_offset = known.next;
  in.fetched_line = &known;
}

}  // namespace qz

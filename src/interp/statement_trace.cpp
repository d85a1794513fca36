/*
 * Writes a readable trace of a run to out_: one line per statement with the file name and 1-based
 * line number, preceded by an arrow line when control reached it other than by running on.
 * program_loaded snapshots each text's bytes and line starts by segment, so places and operands
 * come from the text as loaded rather than the LineBuffer; statement builds a Ran record, compares
 * it with the last one through mark_transfer and writes both lines at once.
 */
#include "interp/statement_trace.h"

#include <algorithm>

#include "machine/cp437.h"
#include "machine/machine.h"
#include "runtime/interpreter.h"

namespace qz {
namespace {

bool is_name_char(uint8_t c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Bytes of a program line as UTF-8: code page 437 above 127, the PC's symbols for control
// codes other than a tab.
void append_program_bytes(std::string& out, const uint8_t* from, const uint8_t* to) {
  // Bytes 32 to 126 pass as they are and a tab stays a tab; every other byte, whether 127 and
  // above or a control code, goes through cp437_to_unicode.
  for (const uint8_t* p = from; p != to; ++p) {
    if (*p >= 32 && *p < 127) {
      out += char(*p);
    } else if (*p == '\t') {
      out += '\t';
    } else {
      append_utf8(out, cp437_to_unicode(*p));
    }
  }
}

// The target of J:, U: or E: as a reader knows it: "*name", "*", "@a", "#expr".
std::string jump_target(std::string_view text) {
  if (text.empty()) return {};
  // Only the "@" and the one character after it count, so "@a junk" gives "@a".
  if (text[0] == '@') return std::string(text.substr(0, 2));
  if (text[0] == '#') return std::string(text.substr(0, text.find_last_not_of(' ') + 1));
  std::size_t i = text[0] == '*' ? 1 : 0;
  std::size_t end = i;
  while (end < text.size() && is_name_char(uint8_t(text[end]))) ++end;
  // The name is kept as written, neither lower-cased nor cut to 8 characters; a "*" followed by a
  // blank, or text with no name at all, gives "*" alone.
  return "*" + std::string(text.substr(i, end - i));
}

// The target of U:, with the label a module of that name starts at: "*name, *part".
std::string use_target(std::string_view text) {
  std::string target = jump_target(text);
  // A bare "*" or an "@" or "#" target comes back unchanged: only a named target gets a module
  // label appended.
  if (target.size() < 2 || target[0] != '*') return target;
  std::size_t i = text[0] == '*' ? 1 : 0;
  while (i < text.size() && is_name_char(uint8_t(text[i]))) ++i;
  while (i < text.size() && text[i] == ' ') ++i;
  if (i < text.size() && text[i] == ',') ++i;
  while (i < text.size() && text[i] == ' ') ++i;
  // The comma is optional here, so "*game, *start" and "game start" both give "*game, *start".
  if (i < text.size() && (is_name_char(uint8_t(text[i])) || text[i] == '*')) {
    target += ", " + jump_target(text.substr(i));
  }
  return target;
}

// The file of L: (and its label) as written.
std::string link_target(std::string_view text) {
  std::size_t end = 0;
  while (end < text.size() && uint8_t(text[end]) > ' ' && text[end] != ',') ++end;
  std::string target(text.substr(0, end));
  const std::size_t comma = text.find_first_not_of(' ', end);
  if (comma != std::string_view::npos && text[comma] == ',') {
    const std::size_t label = text.find_first_not_of(' ', comma + 1);
    if (label != std::string_view::npos) {
      const std::string to = jump_target(text.substr(label));
      // A label that comes out as a bare "*" adds nothing; "PROG, *start" gives "PROG, then to
      // *start".
      if (to.size() > 1) target += ", then to " + to;
    }
  }
  return target;
}

}  // namespace

std::size_t TraceWriter::Text::line_of(uint32_t offset) {
  // Most statements follow the one before: look at the last line found and the next one
  // before searching.
  const auto within = [&](std::size_t i) {
    return i < line_starts.size() && line_starts[i] <= offset &&
           (i + 1 == line_starts.size() || offset < line_starts[i + 1]);
  };
  if (!within(last_line)) {
    if (within(last_line + 1)) {
      ++last_line;
    } else {
      auto it = std::upper_bound(line_starts.begin(), line_starts.end(), offset);
      last_line = std::size_t(it - line_starts.begin()) - (it == line_starts.begin() ? 0 : 1);
    }
  }
  return last_line;
}

void TraceWriter::program_loaded(const Interpreter& in, std::string_view name) {
  auto text = std::make_shared<Text>();
  text->name = std::string(name);
  text->segment = in.text_segment;
  const uint8_t* start = in.m.memory().data() + linear_address(in.text_segment, 0);
  text->bytes.assign(start, start + in.text_length);
  text->line_starts.push_back(0);
  for (uint32_t i = 0; i < text->bytes.size(); ++i) {
    // A newline that is the text's last byte starts no line, so a final empty line is never
    // counted.
    if (text->bytes[i] == '\n' && i + 1 < text->bytes.size()) text->line_starts.push_back(i + 1);
  }
  // A text loaded again into the same segment replaces the older snapshot.
  std::erase_if(texts_, [&](const auto& t) { return t->segment == text->segment; });
  texts_.push_back(std::move(text));
}

std::shared_ptr<TraceWriter::Text> TraceWriter::text_of(const Interpreter& in) {
  for (const auto& t : texts_) {
    if (t->segment == in.text_segment) return t;
  }
  // A text nobody announced: take it as it stands now.
  program_loaded(in, "?");
  return texts_.back();
}

std::string TraceWriter::place(Text& text, std::size_t line) const {
  return text.name + ":" + std::to_string(line + 1);
}

// For a jump to a label the place shown is the label's line: the target line itself when it begins
// with "*", or else the nearest non-empty line above it when that is a label line with nothing
// after the name.
std::size_t TraceWriter::label_line(Text& text, std::size_t line) const {
  const auto first_non_blank = [&](std::size_t i) -> std::optional<uint32_t> {
    const uint32_t end =
        i + 1 < text.line_starts.size() ? text.line_starts[i + 1] : uint32_t(text.bytes.size());
    for (uint32_t p = text.line_starts[i]; p < end; ++p) {
      if (text.bytes[p] != ' ' && text.bytes[p] >= 32) return p;
      if (text.bytes[p] < 32) break;
    }
    return std::nullopt;
  };
  if (auto p = first_non_blank(line); p && text.bytes[*p] == '*') return line;
  for (std::size_t i = line; i-- > 0;) {
    auto p = first_non_blank(i);
    if (!p) continue;  // an empty line
    if (text.bytes[*p] != '*') return line;
    // A label line that carries no statement.
    uint32_t q = *p + 1;
    while (q < text.bytes.size() && is_name_char(text.bytes[q])) ++q;
    while (q < text.bytes.size() && text.bytes[q] == ' ') ++q;
    // For example, with "*loop" alone on a line and "T: hi" below it, a jump landing on the T:
    // line is shown at the *loop line.
    return q >= text.bytes.size() || text.bytes[q] < 32 ? i : line;
  }
  return line;
}

void TraceWriter::write_line_text(Text& text, std::size_t line) {
  const uint32_t start = text.line_starts[line];
  uint32_t end = start;
  while (end < text.bytes.size() && text.bytes[end] != '\r' && text.bytes[end] != '\n') ++end;
  append_program_bytes(buffer_, text.bytes.data() + start, text.bytes.data() + end);
}

void TraceWriter::mark_transfer(const Ran& before, const Ran& now) {
  const bool same_text = before.text == now.text;
  const std::size_t line = now.text->line_of(now.offset);
  const auto write = [&](std::string_view arrow, std::string_view what, bool to_label) {
    buffer_.append(arrow).append(" ").append(what);
    buffer_ += " (" + place(*now.text, to_label ? label_line(*now.text, line) : line) + ")\n";
  };
  switch (before.letter) {
    case 'j':
    case 'u':
    case 'e':
    case 'l': {
      if (same_text && now.offset == before.next_offset && now.use_depth == before.use_depth) {
        return;  // nothing jumped (a label not found goes on after the line)
      }
      const std::string target = jump_target(before.operand);
      const bool named = !target.empty() && target[0] == '*';
      // The arrows are "->" for J:, "=>" for U:, "<=" for E: and ">>" for L:; L: points at its
      // label line only when a comma follows the file name.
      if (before.letter == 'j') write("->", "J to " + target, named);
      if (before.letter == 'u') write("=>", "U to " + use_target(before.operand), named);
      if (before.letter == 'e') {
        write("<=", target.empty() ? "E back" : "E back, then to " + target, named);
      }
      if (before.letter == 'l') {
        write(">>", "L to " + link_target(before.operand),
              before.operand.find(',') != std::string::npos);
      }
      return;
    }
    default:
      break;
  }
  if (now.built && same_text && now.offset == before.offset) return;  // the text X: built
  // With no jump statement before, a change in use depth means that a module ended (back to its
  // caller) or that a use began; letter 'a' is reported as a U: to *sysx.
  if (now.use_depth < before.use_depth) {
    write("<=", "end of " + before.text->name + ", back", false);
  } else if (now.use_depth > before.use_depth) {
    write("=>", before.letter == 'a' ? "U to *sysx" : "U", false);
  } else if (!same_text || now.offset < before.next_offset) {
    write("->", before.letter == 'a' ? "goto" : "on", before.letter == 'a');
  }
}

void TraceWriter::statement(const Interpreter& in, uint8_t letter) {
  Ran now;
  now.text = text_of(in);
  now.offset = in.current_offset;
  now.next_offset = in.next_offset;
  now.use_depth = in.flow.use_depth;
  now.letter = letter;
  // The dispatcher sets the no-patch flag only before the text of X: runs as a line.
  now.built = in.no_patch;
  const uint8_t* line = in.line();
  if (now.built) {
    const uint8_t* end = line;
    while (*end >= 32) ++end;
    now.operand.assign(line + in.cursor, end);
  } else {
    // From the text as loaded: the LineBuffer may hold tokens where names were.
    const std::vector<uint8_t>& bytes = now.text->bytes;
    // The cursor is a position within the line, so the same offset into the loaded text finds the
    // operand.
    uint32_t p = uint32_t(now.offset) + in.cursor;
    while (p < bytes.size() && bytes[p] >= 32) now.operand += char(bytes[p++]);
  }

  buffer_.clear();
  if (last_) mark_transfer(*last_, now);
  const std::size_t at = now.text->line_of(now.offset);
  buffer_ += place(*now.text, at) + ": ";
  if (now.built) {
    const uint8_t* end = line;
    while (*end >= 32) ++end;
    buffer_ += "[X] ";
    append_program_bytes(buffer_, line, end);
  } else {
    write_line_text(*now.text, at);
  }
  buffer_ += '\n';
  std::fwrite(buffer_.data(), 1, buffer_.size(), out_);
  last_ = std::move(now);
}

void TraceWriter::finish() {
  std::fputs("-- end of run\n", out_);
  std::fflush(out_);
}

}  // namespace qz

#include "interp/static_check.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string_view>

#include "expr/builtins.h"
#include "expr/evaluator.h"
#include "expr/variable_store.h"
#include "interp/dispatcher.h"
#include "interp/labels.h"
#include "machine/dos_memory.h"
#include "machine/machine.h"
#include "program/bounded_read.h"
#include "program/line_fetch.h"
#include "program/program_file.h"
#include "program/scramble.h"
#include "program/text_tokens.h"
#include "runtime/line_cursor.h"

namespace qz {
namespace {

// The largest program text: offsets are 16-bit.
constexpr std::size_t MAX_TEXT = 0xFFFF;
// How many module and link files are read beyond those named (a course that names itself
// round in circles ends there).
constexpr std::size_t MAX_PROGRAMS = 256;

bool is_letter(uint8_t c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool is_digit(uint8_t c) {
  return c >= '0' && c <= '9';
}
bool is_name_char(uint8_t c) {
  return is_letter(c) || is_digit(c);
}

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = char(to_lower(uint8_t(c)));
  return out;
}

// A character of a line, as a message shows it.
std::string shown_char(uint8_t c) {
  if (c >= 33 && c < 127) return std::string("'") + char(c) + "'";
  if (c == ' ') return "a blank";
  return "the character of code " + std::to_string(c);
}

// One line as the dispatcher gets it.
struct Line {
  uint16_t offset = 0;        // in the program text
  std::vector<uint8_t> text;  // the LineBuffer's line, followed by zeros
  uint8_t ended_by = 0;       // the control byte that ended it (0: the end of the text)
  uint8_t after_end = 0;      // the byte after that one
  bool too_long = false;      // cut at the LineBuffer's size
  bool used_up = false;       // read by the N: before it, never run
  const uint8_t* s() const { return text.data(); }
};

struct LabelDefinition {
  std::array<uint8_t, 9> kept{};  // as the LabelTable keeps it
  std::string written;            // every letter and digit as written
  std::size_t line = 0;           // index into the program's lines
};

enum class RefKind { Jump, Use, End, Link };

// A label named by J:, U:, E: or L:, or by the text a module or link starts at.
struct LabelReference {
  RefKind kind = RefKind::Jump;
  std::array<uint8_t, 9> name{};  // as a lookup compares it; empty: the anonymous label
  std::size_t line = 0;
  // U: and L: to another file: its name, the label to start at there, and whether it is
  // plain text (the j and h modifiers).
  std::string file;
  std::optional<std::array<uint8_t, 9>> start_at;
  bool plain = false;
};

// A name followed by "(" in an expression: a built-in function that does not exist, unless
// it is an array.
struct NameCall {
  std::string name;  // as the variable table keeps it
  std::string written;
  std::size_t line = 0;
};

struct Program {
  std::string shown;  // the name in reports
  std::string dir;    // the host folder it was read from, for files beside it
  bool reported = false;
  std::vector<uint8_t> text;
  std::vector<uint32_t> line_starts;  // of the file's lines, for line numbers
  std::vector<Line> lines;
  std::vector<LabelDefinition> labels;
  std::vector<LabelReference> references;
  std::vector<NameCall> calls;
  bool anonymous_label = false;
  std::vector<CheckFinding> findings;

  uint32_t file_line(std::size_t line) const {
    const uint32_t offset = lines[line].offset;
    auto it = std::upper_bound(line_starts.begin(), line_starts.end(), offset);
    return uint32_t(it - line_starts.begin());
  }
  void report(std::size_t line, std::string message) {
    if (reported) findings.push_back({shown, file_line(line), std::move(message)});
  }
};

// ---- expressions ------------------------------------------------------------------------

// Reads an expression as the evaluator does, without values: where it ends, and the faults
// the evaluator reports on the way (the first one ends the reading, as a report cuts the
// line). Names followed by "(" are taken as subscripted arrays and noted, so that those no
// D: line dimensions can be reported as unknown functions.
class ExpressionReader {
 public:
  ExpressionReader(const uint8_t* s, uint16_t at, std::vector<std::string>* calls)
      : s_(s), pos_(at), calls_(calls) {}

  uint16_t pos() const { return pos_; }
  void set_pos(uint16_t at) { pos_ = at; }
  // Where the last parenthesised group ended (after its ")"), 0 for none.
  uint16_t group_end() const { return group_end_; }
  const std::optional<std::string>& fault() const { return fault_; }

  bool expression() { return infix(1); }

  void blanks() {
    while (s_[pos_] == ' ') ++pos_;
  }

  // A variable name at the cursor (up to 6 letters and digits, a "$" when there is room),
  // lower case; empty when none stands there.
  std::string name() {
    std::string n;
    if (!is_letter(s_[pos_])) return n;
    const uint16_t start = pos_;
    while (int(n.size()) < MAX_NAME_LENGTH && is_name_char(s_[pos_])) {
      n += char(to_lower(s_[pos_++]));
    }
    if (int(n.size()) < MAX_NAME_LENGTH && s_[pos_] == '$') {
      n += '$';
      ++pos_;
    } else if (is_name_char(s_[pos_]) || s_[pos_] == '$') {
      // The name goes on in the text, but the rest of it is no longer the name.
      uint16_t end = pos_;
      while (is_name_char(s_[end]) || s_[end] == '$') ++end;
      cut_at_ = pos_;
      cut_written_.assign(s_ + start, s_ + end);
      cut_kept_ = n;
    }
    return n;
  }

  // A subscript "(i)" or "(i,n)" after blanks, if one follows.
  bool subscript() {
    const uint16_t saved = pos_;
    blanks();
    if (s_[pos_] != '(') {
      pos_ = saved;
      return true;
    }
    ++pos_;
    if (!expression()) return fail("'(' without an expression");
    if (s_[pos_] == ',') {
      ++pos_;
      if (!expression()) return fail("',' without an expression after it");
    }
    if (s_[pos_] != ')') return missing_close();
    ++pos_;
    return true;
  }

  // A message for the character at the cursor: a variable name cut there is the likely
  // cause of whatever is wrong.
  std::string cut_name_note() const {
    if (cut_at_ != pos_) return {};
    return "variable names keep 6 letters and digits: '" + cut_written_ + "' is read as '" +
           cut_kept_ + "'";
  }

  bool fail(std::string message) {
    if (!fault_) {
      const std::string note = cut_name_note();
      fault_ = note.empty() ? std::move(message) : note;
    }
    return false;
  }

 private:
  bool missing_close() {
    return fail(s_[pos_] == 0 ? "missing ')'" : "missing ')' before " + shown_char(s_[pos_]));
  }

  // The infix levels from `level` up: 1 "&" "!", 2 comparisons, 3 "+" "-" "!!", 4 "*" "/"
  // "%"; all left-associative.
  bool infix(int level) {
    if (!unary()) return false;
    for (;;) {
      blanks();
      int op_level = 0, length = 1;
      switch (s_[pos_]) {
        case '&':
          op_level = 1;
          break;
        case '!':
          op_level = s_[pos_ + 1] == '!' ? 3 : 1;
          length = s_[pos_ + 1] == '!' ? 2 : 1;
          break;
        case '=':
          op_level = 2;
          break;
        case '<':
          op_level = 2;
          length = s_[pos_ + 1] == '>' || s_[pos_ + 1] == '=' ? 2 : 1;
          break;
        case '>':
          op_level = 2;
          length = s_[pos_ + 1] == '=' ? 2 : 1;
          break;
        case '+':
        case '-':
          op_level = 3;
          break;
        case '*':
        case '/':
        case '%':
          op_level = 4;
          break;
        default:
          break;
      }
      if (op_level == 0 || op_level < level) return true;
      pos_ = uint16_t(pos_ + length);
      if (!infix(op_level + 1)) return false;
    }
  }

  bool unary() {
    blanks();
    const uint8_t c = s_[pos_];
    if (c == '-' || c == '^' || c == '~') ++pos_;
    return primary();
  }

  bool primary() {
    blanks();
    const uint8_t c = s_[pos_];
    if (c == '(') {
      ++pos_;
      if (!expression()) return fail("'(' without an expression");
      if (s_[pos_] != ')') return missing_close();
      ++pos_;
      group_end_ = pos_;
      return true;  // no blanks are skipped after a group
    }
    if (is_digit(c) || c == '.') {
      double value;
      pos_ = read_number_literal(s_, pos_, value);
    } else if (const int fn = scan_function_name(s_ + pos_); fn >= 0) {
      const std::string_view function = BUILTIN_NAMES[std::size_t(fn)];
      pos_ = uint16_t(pos_ + 3);
      blanks();
      if (s_[pos_] != '(') return fail("the function " + std::string(function) + " needs '('");
      ++pos_;
      const auto argument = [&] {
        return expression() || fail(std::string(function) + "( lacks an argument");
      };
      if (!argument()) return false;
      // The arguments the functions take: two for dec, wrd and bwa (the comma may be left
      // out), one or two for swp, one or three for ins, one for the others.
      if (function == "dec" || function == "wrd" || function == "bwa") {
        if (s_[pos_] == ',') ++pos_;
        if (!argument()) return false;
      } else if ((function == "swp" || function == "ins") && s_[pos_] == ',') {
        ++pos_;
        if (!argument()) return false;
        if (function == "ins") {
          if (s_[pos_] == ',') ++pos_;
          if (!argument()) return false;
        }
      }
      if (s_[pos_] != ')') return missing_close();
      ++pos_;
    } else if (c == '%' && std::string_view("elmncrxy").find(char(to_lower(s_[pos_ + 1]))) !=
                               std::string_view::npos) {
      // A system value ("%len" too).
      const bool len = to_lower(s_[pos_ + 1]) == 'l' && to_lower(s_[pos_ + 2]) == 'e' &&
                       to_lower(s_[pos_ + 3]) == 'n';
      pos_ = uint16_t(pos_ + (len ? 4 : 2));
    } else if (c == '%' && (to_lower(s_[pos_ + 1]) == 'a' || to_lower(s_[pos_ + 1]) == 'b')) {
      const bool answer = to_lower(s_[pos_ + 1]) == 'b';
      pos_ = uint16_t(pos_ + 2);
      if (answer && !subscript()) return false;
    } else if (is_letter(c)) {
      const uint16_t start = pos_;
      const std::string n = name();
      const uint16_t after = pos_;
      blanks();
      if (s_[pos_] == '(') {
        if (calls_) calls_->push_back(n + "\x01" + std::string(s_ + start, s_ + after));
        if (!subscript()) return false;
      } else {
        pos_ = after;
      }
    } else if (c == '"') {
      ++pos_;
      while (s_[pos_] != '"' && s_[pos_] != 0) ++pos_;
      if (s_[pos_] == 0) return fail("missing closing quote");
      ++pos_;
    } else {
      return false;  // no expression here: the caller says what that means
    }
    blanks();
    return true;
  }

  const uint8_t* s_;
  uint16_t pos_;
  std::vector<std::string>* calls_;
  uint16_t group_end_ = 0;
  std::optional<std::string> fault_;
  uint16_t cut_at_ = 0xFFFF;
  std::string cut_written_, cut_kept_;
};

// ---- statements ---------------------------------------------------------------------------

// A statement line taken apart as the dispatcher takes it.
struct Statement {
  bool has_label = false;  // "*name" or "*"
  uint8_t letter = 0;      // lower case; 0 for a line without a statement
  std::string modifiers;   // lower case
  bool has(char modifier) const { return modifiers.find(modifier) != std::string::npos; }
  uint16_t body = 0;  // after the colon (and the blanks after it, but for T:)
  std::optional<std::string> header_fault;
};

class Checker {
 public:
  explicit Checker(Machine& m) : m_(m) { block_ = m_.dos_memory().alloc_block(0x1000); }
  ~Checker() {
    if (block_ != 0) m_.dos_memory().free_block(block_);
  }

  std::vector<CheckFinding> run(const std::vector<std::string>& files, bool plain);

 private:
  Program* read_named(const std::string& file, bool plain, std::vector<CheckFinding>& out);
  void split_lines(Program& p);
  void read_program(Program& p);
  Statement decode(Program& p, std::size_t line, bool first_pass);
  void use_up_glyph_lines(Program& p, std::size_t line, uint16_t at);
  void gather(Program& p);
  void check_body(Program& p, std::size_t line, const Statement& st);
  void check_type_text(Program& p, std::size_t line, uint16_t at);
  void check_compute(Program& p, std::size_t line, uint16_t at);
  void check_dimension(Program& p, std::size_t line, uint16_t at);
  bool check_expression(Program& p, std::size_t line, ExpressionReader& r,
                        const std::string& when_missing);
  void note_calls(Program& p, std::size_t line, const std::vector<std::string>& calls);
  void gather_reference(Program& p, std::size_t line, const Statement& st);
  void resolve(Program& p);
  Program* module_file(const std::string& name, bool plain, const Program& from);
  std::vector<const LabelDefinition*> matching(const Program& p,
                                               const std::array<uint8_t, 9>& name) const;

  Machine& m_;
  uint16_t block_ = 0;
  std::vector<std::unique_ptr<Program>> programs_;
  std::map<std::string, Program*> modules_;  // by file name as looked for, lower case
  std::set<std::string> arrays_;             // names D: (and F:) lines give storage
};

std::string label_text(const std::array<uint8_t, 9>& name) {
  return std::string(reinterpret_cast<const char*>(name.data()),
                     strnlen(reinterpret_cast<const char*>(name.data()), 8));
}

// Which of the two kinds a program file is: scrambled unless named as plain text, or, for
// other names, unless its bytes read as more text (ASCII characters and line ends) as they
// stand than unscrambled.
bool looks_plain(const std::string& name, std::vector<uint8_t> bytes) {
  const std::string l = lower(name);
  if (l.ends_with(".qzx")) return false;
  if (l.ends_with(".txt") || l.ends_with(".qzl")) return true;
  const auto text = [](const std::vector<uint8_t>& b) {
    return std::count_if(b.begin(), b.end(),
                         [](uint8_t c) { return (c >= 32 && c < 127) || c == '\r' || c == '\n'; });
  };
  const auto as_is = text(bytes);
  unscramble_text(bytes);
  return as_is >= text(bytes);
}

Program* Checker::read_named(const std::string& file, bool plain, std::vector<CheckFinding>& out) {
  std::string raw;
  int error = 0;
  switch (read_bounded(file, MAX_TEXT + 1, raw, error)) {
    case BoundedRead::Read:
      break;
    case BoundedRead::TooLarge:
      out.push_back({file, 0, "too long to be a program (more than 65535 bytes)"});
      return nullptr;
    case BoundedRead::Failed:
      out.push_back({file, 0, std::string("cannot be read: ") + std::strerror(error)});
      return nullptr;
  }
  auto p = std::make_unique<Program>();
  p->shown = file;
  p->reported = true;
  p->dir = std::filesystem::path(file).parent_path().string();
  p->text.assign(raw.begin(), raw.end());
  if (plain || looks_plain(file, p->text)) {
    // As a plain program is read to run: line feeds alone become CR LF.
    p->text = to_crlf(p->text);
  } else {
    unscramble_text(p->text);
  }
  if (p->text.size() > MAX_TEXT) {
    out.push_back({file, 0, "too long to be a program (more than 65535 bytes)"});
    return nullptr;
  }
  programs_.push_back(std::move(p));
  return programs_.back().get();
}

void Checker::split_lines(Program& p) {
  p.line_starts.assign(1, 0);
  for (uint32_t i = 0; i + 1 < p.text.size(); ++i) {
    if (p.text[i] == '\n') p.line_starts.push_back(i + 1);
  }
  if (block_ == 0 || p.text.empty()) return;
  // The lines as a run fetches them: the text in a block, the LineBuffer filled by the
  // interpreter's own line fetch.
  std::memcpy(m_.memory().data() + linear_address(block_, 0), p.text.data(), p.text.size());
  LineState state;
  state.text_segment = block_;
  state.text_length = uint16_t(p.text.size());
  std::vector<LineEnds> ends(p.text.size() + 1);
  const uint8_t* buffer = m_.dos_memory().ds() + ds::LINE_BUFFER;
  for (;;) {
    fetch_line(m_.memory(), state, LineTable{ends.data(), 1});
    if (state.end_of_program) break;
    Line line;
    line.offset = state.current_offset;
    const uint16_t length = state.fetched_line->end;
    line.text.assign(buffer, buffer + length);
    line.text.resize(length + 8, 0);
    const uint32_t end = uint32_t(line.offset) + length;
    line.too_long = length == ds::LINE_BUFFER_SIZE - 1 && end < p.text.size() && p.text[end] >= 32;
    if (end < p.text.size()) line.ended_by = p.text[end];
    if (end + 1 < p.text.size()) line.after_end = p.text[end + 1];
    p.lines.push_back(std::move(line));
  }
}

void Checker::use_up_glyph_lines(Program& p, std::size_t line, uint16_t at) {
  // N: with a character of code 128 or more reads 64 dots and slashes, going on over the
  // next lines, which it uses up.
  const uint8_t* s = p.lines[line].s();
  if (s[at] < 128) return;
  ++at;
  for (int pixels = 0; pixels < 64; ++pixels) {
    while (s[at] == ' ') ++at;
    if (s[at] == 0) {
      if (++line >= p.lines.size()) return;
      p.lines[line].used_up = true;
      s = p.lines[line].s();
      at = 0;
      while (s[at] == ' ') ++at;
    }
    if (s[at] != '.' && s[at] != '/') return;
    ++at;
  }
}

// Reads the label, letter, modifiers, condition and colon of a line. The first pass over a
// program also takes note of its labels and of the names its condition calls.
Statement Checker::decode(Program& p, std::size_t index, bool first_pass) {
  Statement st;
  const uint8_t* s = p.lines[index].s();
  uint16_t i = 0;
  while (s[i] == ' ') ++i;
  if (s[i] == '*') {
    st.has_label = true;
    ++i;
    if (s[i] > 32) {
      std::array<uint8_t, 9> name{};
      const uint16_t after = read_label_reference(s, i, name);
      if (after != 0 && name[0] != LABEL_TOKEN) {
        uint16_t end = i;
        while (is_name_char(s[end])) ++end;
        const std::string written(s + i, s + end);
        if (first_pass) p.labels.push_back({name, written, index});
        if (end != after) {
          // The letters and digits after the eighth are read as the line's statement.
          st.header_fault = "a label keeps 8 letters and digits: in *" + written + " the '" +
                            std::string(s + after, s + end) + "' after *" + label_text(name) +
                            " is read as a statement";
          return st;
        }
        i = after;
      }
    } else if (first_pass) {
      p.anonymous_label = true;
    }
  }
  while (s[i] == ' ') ++i;
  if (s[i] == 0) return st;
  st.letter = to_lower(s[i++]);
  if (st.letter == ':') {
    // A continuation of T: text.
    st.body = i;
    return st;
  }
  if (!handler_for(st.letter)) {
    st.header_fault = "unknown statement letter " + shown_char(s[i - 1]);
    return st;
  }
  while (is_modifier(s[i])) st.modifiers += char(to_lower(s[i++]));
  if (s[i] == '(') {
    std::vector<std::string> calls;
    ExpressionReader r(s, i, &calls);
    if (!r.expression()) {
      st.header_fault = r.fault().value_or("no expression in the condition");
      return st;
    }
    if (first_pass) note_calls(p, index, calls);
    i = r.pos();
    // The evaluator skips blanks after every operand but a parenthesised group.
    uint16_t end = i;
    while (end > 0 && s[end - 1] == ' ') --end;
    if (end != i && end == r.group_end() && s[i] == ':') {
      st.header_fault = "blank before the colon";
      return st;
    }
  }
  if (s[i] != ':') {
    uint16_t after = i;
    while (s[after] == ' ') ++after;
    if (s[i] == ')') {
      st.header_fault = "')' without '('";
    } else if (s[after] == ':') {
      st.header_fault = "blank before the colon";
    } else if (s[i] == ' ' && s[after] == '(') {
      st.header_fault = "blank before the condition";
    } else if (s[i] == 0) {
      st.header_fault = "missing colon after the statement letter";
    } else if (is_letter(s[i])) {
      st.header_fault = "missing colon: '" + std::string(1, char(s[i])) + "' is no modifier";
    } else {
      st.header_fault = "missing colon before " + shown_char(s[i]);
    }
    return st;
  }
  ++i;
  if (st.letter != 't') {
    while (s[i] == ' ') ++i;
  }
  st.body = i;
  if (st.letter == 'n' && !st.has('s') && !st.has('x')) use_up_glyph_lines(p, index, i);
  return st;
}

void Checker::note_calls(Program& p, std::size_t line, const std::vector<std::string>& calls) {
  if (!p.reported) return;
  for (const std::string& c : calls) {
    const std::size_t split = c.find('\x01');
    p.calls.push_back({c.substr(0, split), c.substr(split + 1), line});
  }
}

// Names D: lines dimension, and every name of an F: line (which loads files into
// variables), in all files read.
void gather_arrays(const Line& line, const Statement& st, std::set<std::string>& arrays) {
  const uint8_t* s = line.s();
  if (st.letter != 'd' && st.letter != 'f') return;
  uint16_t i = st.body;
  while (s[i] != 0) {
    if (!is_letter(s[i])) {
      ++i;
      continue;
    }
    ExpressionReader r(s, i, nullptr);
    arrays.insert(r.name());
    i = r.pos();
    while (is_name_char(s[i])) ++i;
  }
}

void Checker::gather(Program& p) {
  for (std::size_t i = 0; i < p.lines.size(); ++i) {
    if (p.lines[i].used_up) continue;
    const Statement st = decode(p, i, true);
    if (st.header_fault || st.letter == 0) continue;
    gather_arrays(p.lines[i], st, arrays_);
    gather_reference(p, i, st);
  }
}

void Checker::gather_reference(Program& p, std::size_t index, const Statement& st) {
  const uint8_t* s = p.lines[index].s();
  uint16_t i = st.body;
  LabelReference ref;
  ref.line = index;
  ref.plain = st.has('j') && st.has('h');
  switch (st.letter) {
    case 'j':
      ref.kind = RefKind::Jump;
      break;
    case 'u':
      ref.kind = RefKind::Use;
      break;
    case 'e':
      ref.kind = RefKind::End;
      if (s[i] == 0) return;
      break;
    case 'l': {
      ref.kind = RefKind::Link;
      while (s[i] > ' ' && s[i] != ',') ref.file += char(s[i++]);
      while (s[i] == ' ') ++i;
      if (s[i] == ',') {
        ++i;
        while (s[i] == ' ') ++i;
        std::array<uint8_t, 9> name{};
        if (s[i] == '*') ++i;
        if (read_label_reference(s, i, name) != 0) ref.start_at = name;
      }
      if (!ref.file.empty()) p.references.push_back(ref);
      return;
    }
    default:
      return;
  }
  if (s[i] == '@' || s[i] == '#') return;
  if (s[i] == '*') {
    if (s[i + 1] == ' ' || s[i + 1] == 0) {
      p.references.push_back(ref);  // the anonymous label
      return;
    }
    ++i;
  }
  const uint16_t after = read_label_reference(s, i, ref.name);
  if (after == 0) {
    p.report(index, std::string("no label name after ") + char(st.letter - 32) + ":");
    return;
  }
  if (ref.kind == RefKind::Use) {
    // What follows the name is where a module of that name starts.
    i = after;
    while (s[i] == ' ') ++i;
    if (s[i] == ',') ++i;
    while (s[i] == ' ') ++i;
    std::array<uint8_t, 9> start{};
    if (s[i] == '*') ++i;
    if (read_label_reference(s, i, start) != 0) ref.start_at = start;
  }
  p.references.push_back(ref);
}

bool Checker::check_expression(Program& p, std::size_t line, ExpressionReader& r,
                               const std::string& when_missing) {
  if (r.expression()) return true;
  if (r.fault()) {
    p.report(line, *r.fault());
  } else if (!when_missing.empty()) {
    p.report(line, when_missing);
  }
  return false;
}

void Checker::check_type_text(Program& p, std::size_t line, uint16_t at) {
  const uint8_t* s = p.lines[line].s();
  std::vector<std::string> calls;
  for (uint16_t i = at; s[i] != 0;) {
    if (s[i] != '#' && s[i] != '$') {
      ++i;
      continue;
    }
    const uint8_t next = s[i + 1];
    if (next == '#' || next == '$' || next == '\\') {
      i = uint16_t(i + 2);
      continue;
    }
    if (next == '(') {
      ExpressionReader r(s, uint16_t(i + 2), &calls);
      if (r.expression()) {
        i = r.pos();
        if (s[i] == ')') ++i;
        continue;
      }
      if (r.fault()) {
        p.report(line, *r.fault());
        break;  // the report cuts the line
      }
    } else if (is_letter(next)) {
      // A variable: its subscript is read only when it is an array.
      ExpressionReader r(s, uint16_t(i + 1), &calls);
      if (arrays_.count(r.name()) != 0 && !r.subscript()) {
        p.report(line, *r.fault());
        break;
      }
    }
    ++i;
  }
  note_calls(p, line, calls);
}

void Checker::check_compute(Program& p, std::size_t line, uint16_t at) {
  const uint8_t* s = p.lines[line].s();
  std::vector<std::string> calls;
  ExpressionReader r(s, at, &calls);
  for (;;) {
    r.blanks();
    const uint8_t c = s[r.pos()];
    if (c == '%' && (to_lower(s[r.pos() + 1]) == 'a' || to_lower(s[r.pos() + 1]) == 'b')) {
      r.set_pos(uint16_t(r.pos() + 2));
    } else if (is_letter(c)) {
      r.name();
    } else {
      p.report(line, "no variable to assign to");
      break;
    }
    // A target takes a subscript whatever it is.
    std::vector<std::string> target_calls;
    ExpressionReader t(s, r.pos(), &target_calls);
    if (!t.subscript()) {
      p.report(line, *t.fault());
      break;
    }
    r.set_pos(t.pos());
    r.blanks();
    if (s[r.pos()] != '=') {
      const std::string note = r.cut_name_note();
      p.report(line, !note.empty() ? note : "missing '=' after the variable");
      break;
    }
    r.set_pos(uint16_t(r.pos() + 1));
    if (!check_expression(p, line, r, "no value after '='")) break;
    const uint8_t after = s[r.pos()];
    if (after == ';') {
      r.set_pos(uint16_t(r.pos() + 1));
      continue;
    }
    if (after == 0) break;
    // Anything else ends the statement and is ignored, as the language has it; a name
    // cut short there is a mistake, and so is a ")" too many.
    if (after == ')') {
      p.report(line, "')' without '('");
    } else if (const std::string cut = r.cut_name_note(); !cut.empty()) {
      p.report(line, cut);
    }
    break;
  }
  note_calls(p, line, calls);
}

void Checker::check_dimension(Program& p, std::size_t line, uint16_t at) {
  const uint8_t* s = p.lines[line].s();
  std::vector<std::string> calls;
  ExpressionReader r(s, at, &calls);
  for (;;) {
    r.blanks();
    if (s[r.pos()] == 0) break;
    if (r.name().empty()) {
      p.report(line, "no variable to dimension");
      break;
    }
    r.blanks();
    if (s[r.pos()] != '(') {
      const std::string note = r.cut_name_note();
      p.report(line, !note.empty() ? note : "missing '(' and the size after the name");
      break;
    }
    r.set_pos(uint16_t(r.pos() + 1));
    if (!check_expression(p, line, r, "no size in '( )'")) break;
    if (s[r.pos()] != ')') {
      p.report(line,
               s[r.pos()] == 0 ? "missing ')'" : "missing ')' before " + shown_char(s[r.pos()]));
      break;
    }
    r.set_pos(uint16_t(r.pos() + 1));
    r.blanks();
    if (s[r.pos()] == ',') r.set_pos(uint16_t(r.pos() + 1));
    r.blanks();
    if (s[r.pos()] == ';') r.set_pos(uint16_t(r.pos() + 1));
  }
  note_calls(p, line, calls);
}

void Checker::check_body(Program& p, std::size_t line, const Statement& st) {
  const uint8_t* s = p.lines[line].s();
  std::vector<std::string> calls;
  ExpressionReader r(s, st.body, &calls);
  // An expression and then nothing but what the statement ignores; ")" there is one too
  // many.
  const auto value = [&](const std::string& when_missing) {
    if (check_expression(p, line, r, when_missing) && s[r.pos()] == ')') {
      p.report(line, "')' without '('");
    }
  };
  switch (st.letter) {
    case ':':
      check_type_text(p, line, st.body);
      break;
    case 't':
      if (!st.has('s')) check_type_text(p, line, st.body);
      break;
    case 'c':
      check_compute(p, line, st.body);
      break;
    case 'd':
      check_dimension(p, line, st.body);
      break;
    case 'x':
      value("no expression after X:");
      break;
    case 'k':
      if (s[st.body] != 0) value("");
      break;
    case 'm':
      if (st.has('x')) value("no expression after M x:");
      break;
    case 'w':
      if (!is_digit(s[st.body]) && s[st.body] != 0) value("");
      break;
    case 'j':
    case 'e':
      if (s[st.body] == '#') {
        r.set_pos(uint16_t(st.body + 1));
        r.blanks();
        if (!is_digit(s[r.pos()])) value("no offset after '#'");
      }
      break;
    default:
      break;
  }
  note_calls(p, line, calls);
}

std::vector<const LabelDefinition*> Checker::matching(const Program& p,
                                                      const std::array<uint8_t, 9>& name) const {
  std::vector<const LabelDefinition*> found;
  for (const LabelDefinition& d : p.labels) {
    if (label_matches(d.kept.data(), name.data())) found.push_back(&d);
  }
  return found;
}

// Whether a folder holds a file of this name, in any letter case.
std::optional<std::string> file_in(const std::string& dir, const std::string& name) {
  std::error_code ec;
  const std::filesystem::path folder = dir.empty() ? "." : dir;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    if (lower(entry.path().filename().string()) == lower(name) && entry.is_regular_file(ec)) {
      return entry.path().string();
    }
  }
  return std::nullopt;
}

Program* Checker::module_file(const std::string& name, bool plain, const Program& from) {
  const std::string file = name + (plain ? ".QZL" : ".QZX");
  const std::string key = lower(from.dir + "/" + file);
  if (auto it = modules_.find(key); it != modules_.end()) return it->second;
  Program* found = nullptr;
  if (programs_.size() < MAX_PROGRAMS) {
    auto p = std::make_unique<Program>();
    p->shown = file;
    // As a run finds it: through the drives and QZPATH; or beside the file that names it;
    // or its plain source, packed later.
    const std::string stem = file.substr(0, file.size() - 4);
    struct Candidate {
      std::string name;
      bool plain;
    };
    const Candidate candidates[] = {{file, plain}, {stem + ".txt", true}, {stem + ".qzl", true}};
    for (const Candidate& c : candidates) {
      const long size = program_file_size(m_, c.name);
      if (size > 0 && size <= long(MAX_TEXT) && block_ != 0) {
        const uint32_t n = load_program(
            m_, block_, c.name, c.plain ? LoadMode::Plain : LoadMode::Unscramble, uint32_t(size));
        const uint8_t* at = m_.memory().data() + linear_address(block_, 0);
        p->text.assign(at, at + n);
      } else if (const auto path = file_in(from.dir, c.name);
                 path && c.name.find_first_of("\\/:") == std::string::npos) {
        std::string raw;
        int error = 0;
        if (read_bounded(*path, MAX_TEXT, raw, error) != BoundedRead::Read) continue;
        p->text.assign(raw.begin(), raw.end());
        p->dir = std::filesystem::path(*path).parent_path().string();
        if (!c.plain) unscramble_text(p->text);
      } else {
        continue;
      }
      if (c.plain) p->text = to_crlf(p->text);
      if (p->text.size() > MAX_TEXT) p->text.resize(MAX_TEXT);
      if (p->dir.empty()) p->dir = from.dir;
      programs_.push_back(std::move(p));
      found = programs_.back().get();
      read_program(*found);
      break;
    }
  }
  modules_[key] = found;
  return found;
}

void Checker::read_program(Program& p) {
  split_lines(p);
  gather(p);
}

void Checker::resolve(Program& p) {
  const auto line_of = [&](const LabelDefinition& d) {
    return "line " + std::to_string(p.file_line(d.line));
  };
  // Labels the LabelTable cannot tell apart.
  for (std::size_t i = 0; i < p.labels.size(); ++i) {
    for (std::size_t j = 0; j < i; ++j) {
      const LabelDefinition& a = p.labels[j];
      const LabelDefinition& b = p.labels[i];
      if (a.kept != b.kept) continue;
      if (lower(a.written) == lower(b.written)) {
        p.report(b.line, "label *" + b.written + " is defined twice (also on " + line_of(a) + ")");
      } else {
        p.report(b.line, "label *" + b.written + " is the same label as *" + a.written + " (" +
                             line_of(a) + "): a label keeps 8 letters and digits");
      }
      break;
    }
  }
  for (const LabelReference& ref : p.references) {
    const std::string name = label_text(ref.name);
    if (ref.kind == RefKind::Link) {
      Program* target = module_file(ref.file, ref.plain, p);
      const std::string file = ref.file + (ref.plain ? ".QZL" : ".QZX");
      if (!target) {
        p.report(ref.line, "no program file " + file + " to link to");
      } else if (ref.start_at && matching(*target, *ref.start_at).empty()) {
        p.report(ref.line, file + " has no label *" + label_text(*ref.start_at));
      }
      continue;
    }
    if (ref.name[0] == 0) {
      if (!p.anonymous_label) {
        p.report(ref.line, "no line marks the anonymous label '*' that this line goes to");
      }
      continue;
    }
    const auto found = matching(p, ref.name);
    if (found.size() > 1) {
      std::set<std::array<uint8_t, 9>> kept;
      for (const auto* d : found) kept.insert(d->kept);
      if (kept.size() > 1) {
        std::string list;
        for (const auto* d : found) {
          list += (list.empty() ? "" : ", ") + ("*" + d->written) + " (" + line_of(*d) + ")";
        }
        p.report(ref.line, "'" + name + "' finds more than one label: " + list +
                               "; the first one passed is taken");
      }
    }
    if (!found.empty()) continue;
    if (ref.kind == RefKind::End) {
      bool anywhere = false;
      for (const auto& other : programs_)
        anywhere = anywhere || !matching(*other, ref.name).empty();
      if (!anywhere) p.report(ref.line, "label *" + name + " is defined in none of the files read");
      continue;
    }
    // Not in this file: the name of a module (for U:, and for J: that runs in a use).
    Program* module = module_file(name, ref.plain, p);
    const std::string file = name + (ref.plain ? ".QZL" : ".QZX");
    if (!module) {
      p.report(ref.line,
               ref.kind == RefKind::Use
                   ? "label *" + name + " is not defined, and no module file " + file + " was found"
                   : "label *" + name + " is not defined");
    } else if (ref.start_at && matching(*module, *ref.start_at).empty()) {
      p.report(ref.line, file + " has no label *" + label_text(*ref.start_at));
    }
  }
}

std::vector<CheckFinding> Checker::run(const std::vector<std::string>& files, bool plain) {
  // The findings of each file named, in the order named.
  std::vector<std::vector<CheckFinding>> by_file(files.size());
  std::vector<std::pair<std::size_t, Program*>> named;
  for (std::size_t f = 0; f < files.size(); ++f) {
    if (Program* p = read_named(files[f], plain, by_file[f])) {
      named.emplace_back(f, p);
      read_program(*p);
    }
  }
  // Modules and links first, so that the arrays they dimension are known.
  for (auto [f, p] : named) resolve(*p);  // reads the modules and links named
  for (auto [f, p] : named) {
    for (std::size_t i = 0; i < p->lines.size(); ++i) {
      const Line& line = p->lines[i];
      if (line.used_up) continue;
      if (line.too_long) p->report(i, "the line is longer than 257 characters: the rest is lost");
      if (line.ended_by != 0 && line.ended_by != '\r' && line.ended_by != '\n' &&
          line.after_end >= 32) {
        p->report(i, (line.ended_by == '\t'
                          ? std::string("a tab")
                          : "the control character of code " + std::to_string(line.ended_by)) +
                         " ends the line, and the character after it is lost");
      } else if ((line.ended_by == '\r' || line.ended_by == '\n') && line.after_end >= 32) {
        p->report(i, line.ended_by == '\r'
                         ? "a carriage return without a line feed: the first character of "
                           "the next line is lost"
                         : "a line feed without a carriage return: the first character of "
                           "the next line is lost");
      }
      const Statement st = decode(*p, i, false);
      if (st.header_fault) {
        p->report(i, *st.header_fault);
      } else if (st.letter != 0) {
        check_body(*p, i, st);
      }
    }
    for (const NameCall& call : p->calls) {
      if (arrays_.count(call.name) != 0) continue;
      const bool function_shaped =
          call.written.size() == 3 && std::all_of(call.written.begin(), call.written.end(),
                                                  [](char c) { return is_letter(uint8_t(c)); });
      p->report(call.line, function_shaped
                               ? "unknown built-in function '" + lower(call.written) + "'"
                               : "'" + call.written +
                                     "(' is no built-in function, and no D: line makes '" +
                                     call.name + "' an array");
    }
    std::stable_sort(p->findings.begin(), p->findings.end(),
                     [](const CheckFinding& a, const CheckFinding& b) { return a.line < b.line; });
    by_file[f] = std::move(p->findings);
  }
  std::vector<CheckFinding> out;
  for (auto& findings : by_file) out.insert(out.end(), findings.begin(), findings.end());
  return out;
}

}  // namespace

std::vector<CheckFinding> check_programs(Machine& m, const std::vector<std::string>& files,
                                         bool plain) {
  Checker checker(m);
  return checker.run(files, plain);
}

}  // namespace qz

/*
 * Turns the DOS command line into a running program. start_and_run sizes and allocates the block
 * for the program text, loads it from a file or copies it from memory in the memory form, and
 * checks its length. It then resets the interpreter, puts the command line in the answer buffer
 * and enters the dispatch loop. Every failure goes through refuse, which records a StartResult,
 * prints the DOS message and does not return. run_interpreter catches RunEnded, so a refused start
 * and a finished run both come back as a StartResult.
 */
#include "startup/startup.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

#include "expr/variable_store.h"
#include "interp/dispatcher.h"
#include "machine/dos_environment.h"
#include "machine/dos_files.h"
#include "machine/dos_memory.h"
#include "machine/machine.h"
#include "program/program_file.h"
#include "program/scramble.h"
#include "runtime/interpreter.h"
#include "runtime/screen.h"

namespace qz {
namespace {

// Program limit used when DOS has no block of the wanted size: the text then lives in a heap block
// of the data segment.
constexpr uint32_t FALLBACK_LENGTH = 8192;

// Plain program files may have LF-only line ends: read them as CR LF, within the limit.
uint32_t expand_line_feeds(Machine& m, uint16_t segment, uint32_t length, uint32_t limit) {
  auto text = m.memory().span(linear_address(segment, 0), std::min<uint32_t>(limit, 0x10000));
  std::vector<uint8_t> out = to_crlf(text.first(length));
  std::copy_n(out.begin(), std::min(out.size(), text.size()), text.begin());
  return uint32_t(out.size());  // may exceed the limit: the caller then refuses the program
}

// At most 256 characters plus a terminating zero, matching the 257 bytes that init_interpreter
// clears.
void set_answer_text(Interpreter& in, std::string_view text) {
  std::size_t n = std::min<std::size_t>(text.size(), 256);
  std::memcpy(in.answer(), text.data(), n);
  in.answer()[n] = 0;
}

}  // namespace

// "123abc" gives 123; "70000" wraps to 4464 (70000 mod 65536).
uint16_t parse_decimal(std::string_view text) {
  uint16_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') break;
    value = uint16_t(value * 10 + (c - '0'));
  }
  return value;
}

uint32_t block_text_length(Machine& m, uint16_t segment, uint32_t limit) {
  uint32_t n = 0;
  while (n < limit && n < 0x10000 && m.memory().read8(segment, uint16_t(n)) != 0) ++n;
  return n;
}

// Pools come first because the watched range is found from the LabelTable pool; the screen is set
// up last.
void init_interpreter(Interpreter& in) {
  allocate_pools(in);
  // Label lookups keep what they found while nothing writes into the LabelTable.
  in.m.memory().watch(linear_address(DATA_SEG, in.pools.label_table),
                      LABEL_CAPACITY * LABEL_ENTRY_SIZE);
  std::memset(in.answer(), 0, 257);
  init_variables(in);
  in.search = SearchKind::None;
  in.waiting_for_p = in.waiting_for_m = false;
  in.use_in_progress = in.outward_search = false;
  in.error = in.match = in.condition = in.continuation = false;
  in.end_of_program = false;
  in.next_offset = 0;
  in.high_water = 0;
  in.anonymous_label_line = 0;
  in.options = AnswerOptions{};
  in.key_table = 0;
  in.user_glyph_table = 0;
  in.font = GraphicsFont{};
  init_screen(in);
}

namespace {

bool ends_with_ignoring_case(std::string_view text, std::string_view suffix) {
  if (text.size() < suffix.size()) return false;
  text.remove_prefix(text.size() - suffix.size());
  return std::equal(text.begin(), text.end(), suffix.begin(), [](char a, char b) {
    return std::tolower(static_cast<unsigned char>(a)) ==
           std::tolower(static_cast<unsigned char>(b));
  });
}

// The program file that NAME stands for, and whether it is plain text.
struct ProgramName {
  std::string file;
  bool plain = false;
};

// With plain, the name is used exactly. Otherwise only an existing file ending in .QZX, .txt or
// .qzl is taken as named; any other name gets .QZX appended, so "a.txt" that does not exist
// becomes "a.txt.QZX".
ProgramName program_name(Machine& m, const std::string& name, bool plain) {
  if (plain) return {name, true};
  // A name typed as a file that exists is that file: what a newcomer types first.
  if (m.dos_files().exists(m.names().resolve(name, NameOwner::User))) {
    if (ends_with_ignoring_case(name, ".QZX")) return {name, false};
    if (ends_with_ignoring_case(name, ".txt") || ends_with_ignoring_case(name, ".qzl")) {
      return {name, true};
    }
  }
  return {name + ".QZX", false};
}

// One place a program file was looked for, and why it did not serve.
std::string tried(Machine& m, const std::string& dos_name) {
  const HostPath file = m.names().resolve(dos_name, NameOwner::User);
  std::string text = dos_name + " (";
  if (file.path != dos_name) text += file.path + ": ";
  text += m.dos_files().exists(file) ? "empty or unreadable" : "no such file";
  return text + ")";
}

// What was tried for a program file that was not found: the name itself, then the name in
// each entry of QZPATH, as the search path takes them.
std::string not_found_why(Machine& m, const std::string& name) {
  std::string why = "Not found: tried " + tried(m, name);
  const auto list = dos_getenv("QZPATH");
  if (!list || list->empty()) return why + "; QZPATH is not set";
  why += "; along QZPATH";
  std::string_view rest = *list;
  for (;;) {
    const std::size_t end = rest.find(';');
    std::string candidate(rest.substr(0, end));
    if (candidate.empty() || (candidate.back() != '\\' && candidate.back() != '/')) {
      candidate += '\\';
    }
    why += " " + tried(m, candidate + name);
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
    if (rest.empty()) break;
    why += ",";
  }
  return why;
}

// Ends a start-up that failed: its message on DOS standard output, the reason for the user.
[[noreturn]] void refuse(Machine& m, StartResult& result, StartResult::Kind kind,
                         std::string_view message, std::string why) {
  result.kind = kind;
  result.why = std::move(why);
  m.dos_console_out(message);
  m.dos_exit();
}

// The memory form needs three or more arguments, the first starting with a digit, and no --plain:
// decimal segment, offset and byte count of text already in memory.
void start_and_run(Machine& m, const std::vector<std::string>& args, const StartOptions& options,
                   StartResult& result) {
  Interpreter in(m);
  in.decoded_lines = options.decoded_lines;
  in.run = options.run;
  const bool memory_form = args.size() >= 3 && !args[0].empty() && args[0][0] >= '0' &&
                           args[0][0] <= '9' && !options.plain;

  // The default of 2048 paragraphs gives 32767 bytes. Otherwise the low nibble of the second
  // argument's first character times 512 is used: '8' gives 4096 (65535 bytes), '9' is clamped to
  // 4096, '0' gives 2112, and '1' or 'A' give 512.
  uint32_t paragraphs = 2048;
  if (!memory_form && args.size() >= 2 && !args[1].empty()) {
    paragraphs = (uint8_t(args[1][0]) & 0x0F) * 512u;
    if (paragraphs > 4096) paragraphs = 4096;
    if (paragraphs == 0) paragraphs = 2112;
  }
  in.main_segment = m.dos_memory().alloc_block(paragraphs);
  if (in.main_segment != 0) {
    in.max_program_length = paragraphs * 16 - 1;
  } else {
    in.max_program_length = FALLBACK_LENGTH;
    uint32_t block = m.dos_memory().heap().allocate(FALLBACK_LENGTH + 32);
    if (block == 0) {
      refuse(m, result, StartResult::RamTooSmall, "RAM too small\n",
             "RAM too small: DOS has no block of " + std::to_string(paragraphs) +
                 " paragraphs and the data segment no room for the " +
                 std::to_string(FALLBACK_LENGTH) + "-byte program of the fallback");
    }
    // Rounds the heap offset up to a paragraph boundary; the 32 extra bytes cover the up to 15
    // bytes lost by rounding.
    in.main_segment = uint16_t(DATA_SEG + (block + 15) / 16);
  }
  // Checked only after the allocation, so "RAM too small" is reported before "Missing name".
  if (args.empty()) {
    refuse(m, result, StartResult::MissingName, "V4.4\nMissing name\n",
           "Missing name: no lesson was named (qz NAME runs NAME.QZX; qz --help lists the "
           "options)");
  }

  uint32_t length = 0;
  std::string file;
  if (memory_form) {
    in.memory_form = true;
    uint16_t seg = parse_decimal(args[0]), off = parse_decimal(args[1]);
    uint16_t count = parse_decimal(args[2]);
    // A count not below the limit is kept as the length and refused just below without copying;
    // otherwise the length ends at the first zero byte copied.
    if (count >= in.max_program_length) {
      length = count;
    } else {
      m.memory().copy(in.main_segment, 0, seg, off, count);
      length = block_text_length(m, in.main_segment, count);
    }
  } else {
    const ProgramName program = program_name(m, args[0], options.plain);
    file = program.file;
    // init_interpreter clears the answer buffer later, and the command line replaces it.
    set_answer_text(in, file);
    LoadMode mode = program.plain ? LoadMode::Plain : LoadMode::Unscramble;
    length = load_program(m, in.main_segment, file, mode, in.max_program_length, NameOwner::User);
    // Zero covers both a missing file and an empty one.
    if (length == 0) {
      refuse(m, result, StartResult::NotFound, "Not found\n", not_found_why(m, file));
    }
    if (program.plain && length < in.max_program_length) {
      length = expand_line_feeds(m, in.main_segment, length, in.max_program_length);
    }
  }
  // The length must be strictly below the limit, so the uint16 cast below cannot overflow.
  if (length >= in.max_program_length) {
    const std::string limit = std::to_string(in.max_program_length);
    std::string why = "Prog too long: ";
    if (memory_form) {
      why += "the length " + std::to_string(length) + " of the memory form is not below " + limit;
    } else {
      why += file + " has " + limit + " bytes or more; a program must be shorter than " + limit +
             " bytes here";
      if (in.max_program_length < 0xFFFF) {
        why += " (a second argument 8 or 9 on the command line allows up to 65534)";
      }
    }
    refuse(m, result, StartResult::ProgTooLong, "Prog too long\n", why);
  }
  in.text_segment = in.main_segment;
  in.text_length = uint16_t(length);

  init_interpreter(in);
  std::string arguments;
  // Each argument is followed by one space: {"L", "x"} gives "L x ".
  for (const auto& a : args) arguments += a + " ";
  set_answer_text(in, arguments);
  in.next_offset = 0;
  dispatch_loop(in);
}

}  // namespace

// Only RunEnded is caught; any other exception reaches the caller.
StartResult run_interpreter(Machine& m, const std::vector<std::string>& args,
                            const StartOptions& options) {
  StartResult result;
  try {
    start_and_run(m, args, options, result);
  } catch (const RunEnded&) {
    // The run is over; the caller writes the end-of-run outputs.
  }
  return result;
}

}  // namespace qz

#include "startup/startup.h"

#include <algorithm>
#include <cstring>

#include "expr/variable_store.h"
#include "interp/dispatcher.h"
#include "machine/machine.h"
#include "program/program_file.h"
#include "program/scramble.h"
#include "runtime/interpreter.h"
#include "runtime/screen.h"

namespace qz {
namespace {

constexpr uint32_t FALLBACK_LENGTH = 8192;

// Plain program files may have LF-only line ends: read them as CR LF, within the limit.
uint32_t expand_line_feeds(Machine& m, uint16_t segment, uint32_t length, uint32_t limit) {
  auto text = m.memory().span(linear_address(segment, 0), std::min<uint32_t>(limit, 0x10000));
  std::vector<uint8_t> out = to_crlf(text.first(length));
  std::copy_n(out.begin(), std::min(out.size(), text.size()), text.begin());
  return uint32_t(out.size());  // may exceed the limit: the caller then refuses the program
}

void set_answer_text(Interpreter& in, std::string_view text) {
  std::size_t n = std::min<std::size_t>(text.size(), 256);
  std::memcpy(in.answer(), text.data(), n);
  in.answer()[n] = 0;
}

}  // namespace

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

void init_interpreter(Interpreter& in) {
  allocate_pools(in);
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

void start_and_run(Machine& m, const std::vector<std::string>& args, const StartOptions& options) {
  Interpreter in(m);
  in.decoded_lines = options.decoded_lines;
  in.run = options.run;
  const bool memory_form = args.size() >= 3 && !args[0].empty() && args[0][0] >= '0' &&
                           args[0][0] <= '9' && !options.plain;

  uint32_t paragraphs = 2048;
  if (!memory_form && args.size() >= 2 && !args[1].empty()) {
    paragraphs = (uint8_t(args[1][0]) & 0x0F) * 512u;
    if (paragraphs > 4096) paragraphs = 4096;
    if (paragraphs == 0) paragraphs = 2112;
  }
  in.main_segment = m.dos_alloc_block(paragraphs);
  if (in.main_segment != 0) {
    in.max_program_length = paragraphs * 16 - 1;
  } else {
    in.max_program_length = FALLBACK_LENGTH;
    uint32_t block = m.heap().allocate(FALLBACK_LENGTH + 32);
    if (block == 0) {
      m.dos_console_out("RAM too small\n");
      m.dos_exit();
    }
    in.main_segment = uint16_t(DATA_SEG + (block + 15) / 16);
  }
  if (args.empty()) {
    m.dos_console_out("V4.4\nMissing name\n");
    m.dos_exit();
  }

  uint32_t length = 0;
  if (memory_form) {
    in.memory_form = true;
    uint16_t seg = parse_decimal(args[0]), off = parse_decimal(args[1]);
    uint16_t count = parse_decimal(args[2]);
    if (count >= in.max_program_length) {
      length = count;
    } else {
      m.memory().copy(in.main_segment, 0, seg, off, count);
      length = block_text_length(m, in.main_segment, count);
    }
  } else {
    std::string name = options.plain ? args[0] : args[0] + ".QZX";
    set_answer_text(in, name);
    LoadMode mode = options.plain ? LoadMode::Plain : LoadMode::Unscramble;
    length = load_program(m, in.main_segment, name, mode, in.max_program_length, NameOwner::User);
    if (length == 0) {
      m.dos_console_out("Not found\n");
      m.dos_exit();
    }
    if (options.plain && length < in.max_program_length) {
      length = expand_line_feeds(m, in.main_segment, length, in.max_program_length);
    }
  }
  if (length >= in.max_program_length) {
    m.dos_console_out("Prog too long\n");
    m.dos_exit();
  }
  in.text_segment = in.main_segment;
  in.text_length = uint16_t(length);

  init_interpreter(in);
  std::string arguments;
  for (const auto& a : args) arguments += a + " ";
  set_answer_text(in, arguments);
  in.next_offset = 0;
  dispatch_loop(in);
}

}  // namespace

void run_interpreter(Machine& m, const std::vector<std::string>& args,
                     const StartOptions& options) {
  try {
    start_and_run(m, args, options);
  } catch (const RunEnded&) {
    // The run is over; the caller writes the end-of-run outputs.
  }
}

}  // namespace qz

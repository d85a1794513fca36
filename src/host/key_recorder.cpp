#include "host/key_recorder.h"

#include <string_view>
#include <vector>

#include "host/keymap.h"
#include "machine/bios_keyboard.h"
#include "machine/cp437.h"
#include "machine/machine.h"

namespace qz {
namespace {

// The keys of the script that have a name of their own (Enter is written as a line end).
std::optional<std::string> named_token(uint16_t word) {
  static constexpr std::string_view NAMES[] = {"Esc",  "Tab",  "Bksp",  "Home", "Up",
                                               "PgUp", "Left", "Right", "End",  "Down",
                                               "PgDn", "Ins",  "Del"};
  for (std::string_view name : NAMES) {
    if (key_word_for_name(name) == word) return "{" + std::string(name) + "}";
  }
  for (int n = 1; n <= 10; ++n) {
    for (const char* prefix : {"F", "S-F"}) {
      const std::string name = prefix + std::to_string(n);
      if (key_word_for_name(name) == word) return "{" + name + "}";
    }
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> key_script_token(uint16_t word) {
  if (word == key_word_for_name("Enter")) return "\n";
  if (auto named = named_token(word)) return named;
  const uint8_t ch = uint8_t(word);
  if (ch == 0) return std::nullopt;  // a key without a character that has no name
  if (word == key_word_for_char(ch)) {
    if (ch == '{') return "{{";
    if (ch >= 32 && ch < 127) return std::string(1, char(ch));
    if (ch >= 1 && ch <= 26) return std::string("{Ctrl-") + char('A' + ch - 1) + "}";
    // The PC's symbol for the code types it (codes 27 to 31, 127 and 128 to 255).
    std::string text;
    append_utf8(text, cp437_to_unicode(ch));
    return text;
  }
  // A character with a scan code of another key: the character is what programs read.
  return "{code " + std::to_string(ch) + "}";
}

KeyRecorder::KeyRecorder(Machine& m, std::unique_ptr<FrontEnd> inner, std::FILE* out)
    : inner_(std::move(inner)), out_(out), ahead_us_(m.clock().now_micros()) {}

uint16_t KeyRecorder::tail(Machine& m) {
  return m.memory().read16(BIOS_DATA_SEG, bda::KBD_TAIL);
}

void KeyRecorder::write(uint16_t word, std::optional<uint32_t> wait_ticks) {
  asked_in_vain_ = false;
  const std::optional<std::string> token = key_script_token(word);
  if (!token) {
    ++left_out_;
    return;
  }
  std::string text;
  if (wait_ticks) text = "{wait " + std::to_string(*wait_ticks) + "}";
  text += *token;
  std::fwrite(text.data(), 1, text.size(), out_);
}

void KeyRecorder::take_keys(Machine& m, uint16_t before, std::optional<uint64_t> asked_since) {
  Memory& mem = m.memory();
  const uint16_t start = mem.read16(BIOS_DATA_SEG, bda::KBD_START);
  const uint16_t end = mem.read16(BIOS_DATA_SEG, bda::KBD_END);
  const uint16_t now_tail = tail(m);
  if (now_tail == before) return;
  const auto inside = [&](uint16_t p) { return p >= start && p < end && (p - start) % 2 == 0; };
  // A buffer the program has rearranged is left as it is: its keys go unrecorded.
  if (!(start < end && inside(before) && inside(now_tail))) return;
  const auto next = [&](uint16_t p) { return uint16_t(p + 2 >= end ? start : p + 2); };
  std::vector<uint16_t> words;
  for (uint16_t p = before; p != now_tail; p = next(p))
    words.push_back(mem.read16(BIOS_DATA_SEG, p));

  const uint64_t now = m.clock().now_micros();
  std::size_t i = 0;
  uint16_t keep = before;
  if (asked_since) {
    // Typed when the program asked: the replay types it at the moment of asking, so from
    // here on this run is ahead of the replay by the time the key took.
    replay_last_us_ = *asked_since - ahead_us_;
    ahead_us_ = now - replay_last_us_;
    write(words[0], std::nullopt);
    keep = next(before);
    i = 1;
  }
  mem.write16(BIOS_DATA_SEG, bda::KBD_TAIL, keep);
  for (; i < words.size(); ++i) {
    // Due at the first whole tick after the key before that is not earlier than now, in
    // the replay's time.
    const uint64_t at = now - ahead_us_;
    const uint64_t gap = at > replay_last_us_ ? at - replay_last_us_ : 0;
    uint32_t ticks = micros_to_ticks(gap);
    while (ticks_to_micros(ticks) < gap) ++ticks;
    replay_last_us_ += ticks_to_micros(ticks);
    held_.push_back({words[i], ticks, replay_last_us_ + ahead_us_});
  }
}

void KeyRecorder::deliver_due(Machine& m) {
  const uint64_t now = m.clock().now_micros();
  while (!held_.empty() && held_.front().due_us <= now) {
    const Held key = held_.front();
    held_.pop_front();
    write(key.word, key.wait_ticks);
    // A full buffer loses the key, in the replay too; but Ctrl-C empties it, as the front
    // ends do, so that a program that never reads keys can still be stopped.
    if (!m.keyboard().push(key.word) && (key.word & 0xFF) == 3) {
      m.keyboard().clear();
      m.keyboard().push(key.word);
    }
  }
}

void KeyRecorder::poll(Machine& m) {
  const uint16_t before = tail(m);
  inner_->poll(m);
  take_keys(m, before, std::nullopt);
  deliver_due(m);
}

void KeyRecorder::poll_between_statements(Machine& m) {
  const uint16_t before = tail(m);
  inner_->poll(m);
  take_keys(m, before, std::nullopt);
}

WaitResult KeyRecorder::wait(Machine& m, std::optional<uint64_t> deadline_us, bool want_key) {
  deliver_due(m);
  if (m.keyboard().peek()) return WaitResult::Key;
  // The program asks for a key with the buffer empty, for the first time since the key
  // before: a key that comes now is one a replay types when asked.
  std::optional<uint64_t> asked;
  if (want_key && !asked_in_vain_ && held_.empty()) asked = m.clock().now_micros();
  for (;;) {
    // A held key is due before the deadline: wait for its time.
    std::optional<uint64_t> until = deadline_us;
    if (!held_.empty() && (!until || held_.front().due_us <= *until)) until = held_.front().due_us;
    const uint16_t before = tail(m);
    // While a key is held the program does not ask the front end for another: in a run
    // without the recorder that key would be in the buffer already.
    const WaitResult r = inner_->wait(m, until, want_key && held_.empty());
    take_keys(m, before, asked);
    if (r == WaitResult::Stop) return r;
    deliver_due(m);
    if (m.keyboard().peek()) return WaitResult::Key;
    if (r == WaitResult::NoMoreKeys) return r;
    if (deadline_us && m.clock().now_micros() >= *deadline_us) {
      if (want_key) asked_in_vain_ = true;
      return WaitResult::Deadline;
    }
  }
}

}  // namespace qz

/*
 * Buffers raw input bytes and turns them into BIOS key words one at a time. feed appends new bytes
 * after dropping the ones already used. next_key deals with line ends itself and passes other
 * bytes to a text decoder (UTF-8 through code page 437) or a terminal decoder, chosen by kind_.
 * Bytes that form no key are counted in skipped_. An unfinished sequence is kept until more bytes
 * arrive or `finished` is set.
 */
#include "host/line_input.h"

#include "host/keymap.h"
#include "host/terminal_keys.h"
#include "machine/cp437.h"

namespace qz {
namespace {

constexpr uint16_t ENTER = 0x1C0D;

enum class Utf8 { Char, Incomplete, Malformed };

// Decodes the UTF-8 character at the start of `bytes`: its value and length in `c` and `used`.
Utf8 decode_utf8(std::string_view bytes, char32_t& c, std::size_t& used) {
  const auto b = static_cast<unsigned char>(bytes[0]);
  const int extra = b < 0x80             ? 0
                    : (b & 0xE0) == 0xC0 ? 1
                    : (b & 0xF0) == 0xE0 ? 2
                    : (b & 0xF8) == 0xF0 ? 3
                                         : -1;
  if (extra < 0) return Utf8::Malformed;
  c = extra == 0 ? b : char32_t(b & (0x3F >> extra));
  for (int i = 1; i <= extra; ++i) {
    if (std::size_t(i) >= bytes.size()) return Utf8::Incomplete;
    const auto cont = static_cast<unsigned char>(bytes[std::size_t(i)]);
    if ((cont & 0xC0) != 0x80) return Utf8::Malformed;
    c = (c << 6) | (cont & 0x3F);
  }
  used = std::size_t(extra) + 1;
  return Utf8::Char;
}

}  // namespace

void LineInput::feed(std::span<const uint8_t> bytes) {
  // Dropping the bytes already used keeps held_ from growing; pos_ is reset to match.
  held_.erase(0, pos_);
  pos_ = 0;
  held_.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

std::optional<uint16_t> LineInput::next_key(bool finished) {
  while (pos_ < held_.size()) {
    const char b = held_[pos_];
    if (b == '\n' || b == '\r') {
      ++pos_;
      // An LF right after a CR belongs to the same line end, so CR LF gives one Enter; after_cr_
      // carries this across feed calls.
      const bool same_line = after_cr_ && b == '\n';
      after_cr_ = b == '\r';
      if (same_line) continue;
      return ENTER;
    }
    after_cr_ = false;
    const std::size_t before = pos_;
    auto key = kind_ == Kind::Text ? next_text_key(finished) : next_terminal_key(finished);
    // A skipped byte still moves pos_ forward, so the loop goes on to try the next key.
    if (key) return key;
    if (pos_ == before) return std::nullopt;  // an incomplete key: wait for its other bytes
  }
  return std::nullopt;
}

std::optional<uint16_t> LineInput::next_text_key(bool finished) {
  char32_t c = 0;
  std::size_t used = 0;
  switch (decode_utf8(std::string_view(held_).substr(pos_), c, used)) {
    case Utf8::Incomplete:
      // With `finished`, a truncated sequence at the end can never complete, so its first byte is
      // skipped like a malformed one.
      if (!finished) return std::nullopt;
      [[fallthrough]];
    case Utf8::Malformed:
      ++pos_;
      ++skipped_;
      return std::nullopt;
    case Utf8::Char:
      break;
  }
  pos_ += used;
  const int code = c < 0x80 ? int(c) : unicode_to_cp437(c);
  if (code < 0 || code > 255) {
    ++skipped_;
    return std::nullopt;
  }
  return key_word_for_char(uint8_t(code));
}

std::optional<uint16_t> LineInput::next_terminal_key(bool finished) {
  // A line end inside the bytes ends what stands before it.
  std::size_t end = held_.find_first_of("\r\n", pos_);
  if (end == std::string::npos) end = held_.size();
  const auto bytes = std::span(reinterpret_cast<const uint8_t*>(held_.data()) + pos_, end - pos_);
  // Bytes that stand before a line end are complete, so the decoder is told that no more will come
  // for them.
  const KeyDecode d = decode_key(bytes, finished || end < held_.size());
  if (d.status == KeyStatus::NeedMore) return std::nullopt;
  pos_ += d.used;
  if (d.status == KeyStatus::Skip) {
    ++skipped_;
    return std::nullopt;
  }
  return d.word;
}

}  // namespace qz

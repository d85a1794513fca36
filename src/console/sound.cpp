// S: plays a list of notes on the speaker through the timer's channel 2 and port 61h.
// Each note is a period in units of 10 timer clocks (0 is a rest), optionally followed by
// a length in sound units that holds for the following notes; "*n(" ... ")" repeats a group.
#include "console/statements.h"
#include "console/wait.h"
#include "machine/bios_clock.h"
#include "runtime/errors.h"
#include "runtime/interpreter.h"
#include "runtime/line_cursor.h"

namespace qz {
namespace {

constexpr uint16_t TIMER_CONTROL = 0x43;
constexpr uint16_t TIMER_CHANNEL_2 = 0x42;
constexpr uint16_t SPEAKER_CONTROL = 0x61;
constexpr uint8_t CHANNEL_2_SQUARE_WAVE = 0xB6;  // channel 2, low then high byte, mode 3

// A value of the statement; on failure the statement ends (reported once for the line).
bool sound_value(Interpreter& in, int16_t& value) {
  if (read_int(in, value)) return true;
  report_error(in, Error::Expression);
  return false;
}

void play_note(Interpreter& in, uint16_t divisor, int16_t length, uint8_t speaker_off) {
  Machine& m = in.m;
  m.port_out(TIMER_CONTROL, CHANNEL_2_SQUARE_WAVE);
  m.port_out(TIMER_CHANNEL_2, uint8_t(divisor));
  m.port_out(TIMER_CHANNEL_2, uint8_t(divisor >> 8));
  if (divisor != 0) m.port_out(SPEAKER_CONTROL, uint8_t(speaker_off | 3));
  // Only the low 8 bits of the length count; keys typed meanwhile wait in the buffer.
  uint64_t units = uint8_t(length);
  if (units != 0) m.bios_clock().delay_until(m.clock().now_micros() + units * SOUND_UNIT_MICROS);
  m.port_out(SPEAKER_CONTROL, speaker_off);
}

}  // namespace

void sound_statement(Interpreter& in) {
  const uint8_t speaker_off = in.m.port_in(SPEAKER_CONTROL);
  int16_t length = 2;
  int16_t repeat = 0;
  uint16_t group = in.cursor;
  for (;;) {
    // A repeat group can make a tune play for days: a stop (or a Ctrl-C typed, which
    // waits in the keyboard buffer) ends it between notes.
    in.m.stop_point();
    // Blanks between items are passed over, so that a blank before ")" or ";" or at the
    // end of the line never reads as a note of its own.
    skip_blanks(in);
    uint8_t c = in.at_cursor();
    if (c == 0) break;
    if (c == '*') {
      ++in.cursor;
      if (!sound_value(in, repeat)) break;
      if (in.at_cursor() == '(') ++in.cursor;
      group = in.cursor;
    } else if (c == ')') {
      ++in.cursor;
      if (--repeat > 0) in.cursor = group;
    } else {
      int16_t value;
      if (!sound_value(in, value)) break;
      uint16_t divisor = uint16_t((value & 0x7FF) * 10);
      if (in.at_cursor() == ',') {
        ++in.cursor;
        if (!sound_value(in, length)) break;
        if (length < 0) length = 1;
      }
      play_note(in, divisor, length, speaker_off);
    }
    skip_blanks(in);
    if (in.at_cursor() == ';') ++in.cursor;
  }
  in.m.port_out(SPEAKER_CONTROL, speaker_off);
}

}  // namespace qz

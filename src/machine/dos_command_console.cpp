// The commands that only show something: CLS, ECHO, VER, VOL, DATE and TIME. DATE and TIME
// show the machine's date and clock; they never set them (the emulated PC's clock is the
// host's, or the repeatable virtual one).
#include <cctype>
#include <cstdio>

#include "machine/dos_commands.h"
#include "machine/dos_environment.h"
#include "machine/machine.h"

namespace qz {

void clear_screen_command(Machine& m, const DosCommand&, CommandOutput&) {
  const uint8_t attribute = m.video().is_text() ? 7 : 0;
  m.video().scroll(true, 0, attribute, 0, 0, uint8_t(m.video().rows() - 1),
                   uint8_t(m.video().columns() - 1));
  m.video().set_cursor(m.video().page(), 0, 0);
}

void echo_command(Machine&, const DosCommand& c, CommandOutput& out) {
  // The text starts after the one character that ends the word ECHO, so "ECHO." shows an
  // empty line; ECHO with nothing (or only blanks) after it says it is on.
  const std::string_view tail = c.tail;
  if (tail.find_first_not_of(" \t") == std::string_view::npos) {
    out.line("ECHO is on");
    return;
  }
  const std::string_view text = tail.substr(1);
  const std::size_t first = text.find_first_not_of(" \t");
  const std::size_t last = text.find_last_not_of(" \t");
  if (first != std::string_view::npos) {
    const std::string word = dos_command::upper(text.substr(first, last - first + 1));
    if (word == "ON" || word == "OFF") return;  // no batch files, so nothing to switch
  }
  out.line(text);
}

void version_command(Machine&, const DosCommand&, CommandOutput& out) {
  out.line();
  char text[32];
  std::snprintf(text, sizeof text, "qz DOS Version %u.%02u", unsigned(DOS_VERSION_MAJOR),
                unsigned(DOS_VERSION_MINOR));
  out.line(text);
  out.line();
}

void volume_command(Machine& m, const DosCommand& c, CommandOutput& out) {
  const auto names = dos_command::parameters(c);
  char drive = m.names().current_drive();
  if (!names.empty() && names[0].size() >= 2 && names[0][1] == ':') drive = names[0][0];
  out.line();
  std::string text = " Volume in drive X has no label";
  text[17] = char(std::toupper(static_cast<unsigned char>(drive)));
  out.line(text);
}

void date_command(Machine&, const DosCommand&, CommandOutput& out) {
  static constexpr const char* DAYS[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  const DosDate d = dos_date();
  char text[48];
  std::snprintf(text, sizeof text, "Current date is %s %02u-%02u-%04u", DAYS[d.weekday % 7],
                unsigned(d.month), unsigned(d.day), unsigned(d.year));
  out.line(text);
}

void time_command(Machine& m, const DosCommand&, CommandOutput& out) {
  const uint64_t day_us = m.clock().now_micros() % MICROS_PER_DAY;
  const unsigned hundredths = unsigned(day_us / 10'000 % 100);
  const unsigned seconds = unsigned(day_us / 1'000'000);
  const unsigned hour = seconds / 3600, minute = seconds / 60 % 60, second = seconds % 60;
  const unsigned hour12 = hour % 12 == 0 ? 12 : hour % 12;
  char text[48];
  std::snprintf(text, sizeof text, "Current time is %2u:%02u:%02u.%02u%c", hour12, minute, second,
                hundredths, hour < 12 ? 'a' : 'p');
  out.line(text);
}

}  // namespace qz

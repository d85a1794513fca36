#include "host/key_script.h"

#include <gtest/gtest.h>

#include "host/headless_front_end.h"
#include "host/keymap.h"
#include "machine/bios_clock.h"
#include "machine/bios_keyboard.h"
#include "machine/machine.h"
#include "runtime/keyboard.h"

namespace qz {
namespace {

std::vector<uint16_t> words(std::string_view script) {
  std::string error;
  auto keys = parse_key_script(script, error);
  EXPECT_TRUE(keys) << error;
  std::vector<uint16_t> out;
  if (keys) {
    for (const auto& k : *keys) out.push_back(k.word);
  }
  return out;
}

TEST(KeyScript, CharactersAndNamedKeys) {
  struct Case {
    std::string_view script;
    std::vector<uint16_t> words;
  } cases[] = {
      {"a", {0x1E61}},
      {"A?", {0x1E41, 0x353F}},
      {"\n", {0x1C0D}},
      {"x\r\ny", {0x2D78, 0x1C0D, 0x1579}},
      {"{Enter}{Esc}{Tab}{Bksp}{Space}", {0x1C0D, 0x011B, 0x0F09, 0x0E08, 0x3920}},
      {"{F1}{F10}{S-F1}{S-F10}", {0x3B00, 0x4400, 0x5400, 0x5D00}},
      {"{Home}{Up}{PgUp}{Left}{Right}{End}{Down}{PgDn}{Ins}{Del}",
       {0x4700, 0x4800, 0x4900, 0x4B00, 0x4D00, 0x4F00, 0x5000, 0x5100, 0x5200, 0x5300}},
      {"{Ctrl-A}{Ctrl-C}{Ctrl-Z}", {0x1E01, 0x2E03, 0x2C1A}},
      {"{code 0}{code 255}", {0x0000, 0x00FF}},
      {"{{}", {0x1A7B, 0x1B7D}},
      {"é", {0x0082}},  // typed as its code page 437 code
  };
  for (const auto& c : cases) EXPECT_EQ(words(c.script), c.words) << c.script;
}

TEST(KeyScript, WaitsAttachToTheNextKey) {
  std::string error;
  auto keys = parse_key_script("a{wait 18}b{wait 0}{F1}c{wait 5}", error).value();
  ASSERT_EQ(keys.size(), 4u);
  EXPECT_FALSE(keys[0].wait_ticks);
  EXPECT_EQ(keys[1].wait_ticks, 18u);
  EXPECT_EQ(keys[2].wait_ticks, 0u);
  EXPECT_FALSE(keys[3].wait_ticks);
}

TEST(KeyScript, FaultsAreReported) {
  for (std::string_view bad :
       {"{Nope}", "{F11}", "{code 256}", "{wait x}", "{wait}", "{Enter", "\xff", "{Ctrl-1}", "€"}) {
    std::string error;
    EXPECT_FALSE(parse_key_script(bad, error)) << bad;
    EXPECT_FALSE(error.empty());
  }
}

TEST(KeyCodes, FunctionAndCursorKeysGiveScanCodePlus128) {
  EXPECT_EQ(key_code(key_word_for_name("F1").value()), 187);
  EXPECT_EQ(key_code(key_word_for_name("S-F10").value()), 221);
  EXPECT_EQ(key_code(key_word_for_name("Del").value()), 211);
  EXPECT_EQ(key_code(key_word_for_name("Home").value()), 199);
  EXPECT_EQ(key_code(key_word_for_char('a')), 97);
}

// The headless front end types untimed keys only at key reads and timed keys at their
// time, and moves the virtual clock instead of sleeping.
TEST(HeadlessFrontEnd, UntimedKeysWaitForAKeyRead) {
  Machine m;
  std::string error;
  HeadlessFrontEnd host(m, {parse_key_script("ab", error).value()});
  m.set_front_end(&host);
  uint64_t start = m.clock().now_micros();
  EXPECT_FALSE(m.keyboard().wait(start + 1000, false));  // a timed wait types nothing
  EXPECT_EQ(m.clock().now_micros(), start + 1000);
  EXPECT_FALSE(m.dos_input_status());
  EXPECT_EQ(m.keyboard().read(), 0x1E61);
  EXPECT_EQ(m.keyboard().read(), 0x3062);
  EXPECT_THROW(m.keyboard().read(), RunEnded);  // used up with no deadline: the run ends
  EXPECT_TRUE(host.script_ran_out());
  EXPECT_FALSE(m.keyboard().wait(m.clock().now_micros() + 500, true));  // deadline: clock runs
  m.set_front_end(nullptr);
}

TEST(HeadlessFrontEnd, TimedKeysArriveAtTheirTick) {
  Machine m;
  std::string error;
  HeadlessFrontEnd host(m, {parse_key_script("{wait 10}x{wait 5}y", error).value()});
  m.set_front_end(&host);
  uint32_t t0 = m.bios_clock().read_ticks();
  m.clock().advance_to(m.clock().now_micros() + ticks_to_micros(9));
  EXPECT_FALSE(m.dos_input_status());
  // A wait with a deadline before the key ends at the deadline.
  EXPECT_FALSE(m.keyboard().wait(m.clock().now_micros() + 1000, true));
  // A key read sleeps until the key's time.
  EXPECT_EQ(m.keyboard().read(), 0x2D78);
  EXPECT_EQ(m.bios_clock().read_ticks(), t0 + 10);
  // The next timed key is typed whatever the program is doing: here it sits in the buffer.
  m.clock().advance_to(m.clock().now_micros() + ticks_to_micros(6));
  EXPECT_TRUE(m.dos_input_status());
  EXPECT_EQ(m.keyboard().read(), 0x1579);
  m.set_front_end(nullptr);
}

TEST(HeadlessFrontEnd, CtrlCAtABreakCheckEndsTheRun) {
  Machine m;
  std::string error;
  HeadlessFrontEnd host(m, {parse_key_script("{wait 1}{Ctrl-C}", error).value()});
  m.set_front_end(&host);
  m.clock().advance_to(m.clock().now_micros() + ticks_to_micros(2));
  testing::internal::CaptureStdout();
  EXPECT_THROW(m.dos_input_status(), RunEnded);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "^C\n");
  m.set_front_end(nullptr);
}

}  // namespace
}  // namespace qz

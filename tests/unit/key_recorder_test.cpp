// Recording keys: the key script a recorded run writes, and the screen its replay reaches.
#include "host/key_recorder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "host/keymap.h"
#include "test_support.h"

namespace qz {
namespace {

// The one word a script text types.
uint16_t typed(const std::string& script) {
  std::string error;
  auto keys = parse_key_script(script, error);
  EXPECT_TRUE(keys && keys->size() == 1) << script << " " << error;
  return keys && keys->size() == 1 ? keys->front().word : 0;
}

TEST(KeyRecorder, EveryKeyWithANameOrACharacterIsWrittenAsItIsTyped) {
  for (int c = 1; c < 256; ++c) {
    const uint16_t word = key_word_for_char(uint8_t(c));
    const auto token = key_script_token(word);
    ASSERT_TRUE(token) << c;
    EXPECT_EQ(typed(*token), word) << c << " as " << *token;
  }
  for (const char* name : {"Enter", "Esc",  "Tab", "Bksp",   "Space",  "F1",    "F10", "S-F1",
                           "S-F10", "Home", "Up",  "PgUp",   "Left",   "Right", "End", "Down",
                           "PgDn",  "Ins",  "Del", "Ctrl-A", "Ctrl-C", "Ctrl-Z"}) {
    const uint16_t word = key_word_for_name(name).value();
    EXPECT_EQ(typed(key_script_token(word).value()), word) << name;
  }
  EXPECT_EQ(key_script_token(key_word_for_name("Enter").value()), "\n");
  EXPECT_EQ(key_script_token(key_word_for_char('{')), "{{");
}

TEST(KeyRecorder, KeysTheNotationCannotNameAreLeftOutOrGiveTheirCharacter) {
  for (uint16_t word : {uint16_t(0x2D00) /* Alt-X */, uint16_t(0x5E00) /* Ctrl-F1 */,
                        uint16_t(0x0F00) /* Shift-Tab */, uint16_t(0x7300) /* Ctrl-Left */}) {
    EXPECT_FALSE(key_script_token(word)) << std::hex << word;
  }
  // Ctrl-[ and Ctrl-Enter: the character of Escape, of a line feed.
  EXPECT_EQ(key_script_token(0x1A1B), "{code 27}");
  EXPECT_EQ(key_script_token(0x1C0A), "{code 10}");
}

// Runs `program` headless with `keys`, recording them; gives the screen and the script.
std::pair<std::string, std::string> record(std::initializer_list<std::string_view> program,
                                           const std::string& keys) {
  test::Rig rig(test::join(program));
  std::string error;
  auto inner = std::make_unique<HeadlessFrontEnd>(
      *rig.machine, HeadlessOptions{parse_key_script(keys, error).value()});
  std::FILE* out = std::tmpfile();
  KeyRecorder recorder(*rig.machine, std::move(inner), out);
  rig.machine->set_front_end(&recorder);
  test::run(rig);
  rig.machine->set_front_end(nullptr);
  std::string script(std::size_t(std::ftell(out)), '\0');
  std::rewind(out);
  EXPECT_EQ(std::fread(script.data(), 1, script.size(), out), script.size());
  std::fclose(out);
  return {test::screen(rig), script};
}

TEST(KeyRecorder, KeysTypedWhenAskedHaveNoTimeAndOthersTheirTicks) {
  const std::initializer_list<std::string_view> program = {
      "T:Name?", "A:", "T:Hi #%b", "W:50", "T:after the pause", "A:", "T:[#%b]"};
  // x cuts the pause short; typed at its time during a wait, its ticks stay as they were.
  const auto [screen, script] = record(program, "Ada{Enter}{wait 20}x{Enter}");
  EXPECT_EQ(script, "Ada\n{wait 20}x\n");
  EXPECT_EQ(screen, "Name?|Ada|Hi Ada|after the pause|[]");
  EXPECT_EQ(test::run(program, script), screen);
}

TEST(KeyRecorder, TheReplayOfARecordingReachesTheSameScreen) {
  // A loop that polls for a key counts its rounds until a timed key comes, and a key typed
  // ahead while it runs is dropped by the A: after it.
  const std::initializer_list<std::string_view> program = {
      "C:n=0",   "*loop C:n=n+1", "J(key(0)=0):loop", "T:rounds #n",      "W:10",     "A:",
      "T:[#%b]", "C:m=0",         "*poll C:m=m+1",    "J(key(1)=0):poll", "T:then #m"};
  const auto [screen, script] = record(program, "{wait 7}a{wait 3}b{wait 40}cd{Enter}{wait 9}e");
  EXPECT_EQ(test::run(program, script), screen) << script;
  EXPECT_NE(screen.find("rounds "), std::string::npos);
}

}  // namespace
}  // namespace qz

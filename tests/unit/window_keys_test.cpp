// Keys pressed in the window: key-down events with their modifiers and typed text, as the
// BIOS key words of the key table every front end shares.
#include "host/window_keys.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#ifdef QZ_HAVE_SDL2

namespace qz {
namespace {

// window_key_word maps an SDL keycode and modifier mask to a BIOS key word for keys that arrive
// only as key-down events. Keys the window receives as typed text (letters, Space, keypad digits
// with Num Lock, AltGr characters) must give no word here. Those are turned into words by
// append_text_key_words, tested below.
TEST(WindowKeys, KeyDownEventsAsTable) {
  struct Case {
    const char* name;
    SDL_Keycode key;
    // The mask can combine SDL flags, as with KMOD_LCTRL | KMOD_LSHIFT. Left and right Shift and
    // Ctrl give the same word. Right Alt counts as Alt with a function key but as AltGr with a
    // letter, where no word is expected.
    uint16_t mods;
    std::optional<uint16_t> word;
  };
  // Just adding KMOD_NUM turns keypad 8 from an arrow word into no word, because with Num Lock the
  // digit comes as text. Keypad Enter keeps its word either way.
  const Case cases[] = {
      {"F1", SDLK_F1, KMOD_NONE, 0x3B00},
      {"F10", SDLK_F10, KMOD_NONE, 0x4400},
      {"Shift-F1", SDLK_F1, KMOD_LSHIFT, 0x5400},
      {"Shift-F10", SDLK_F10, KMOD_RSHIFT, 0x5D00},
      {"Ctrl-F1", SDLK_F1, KMOD_LCTRL, 0x5E00},
      {"Alt-F1", SDLK_F1, KMOD_LALT, 0x6800},
      {"right Alt with a function key", SDLK_F2, KMOD_RALT, 0x6900},
      {"Up", SDLK_UP, KMOD_NONE, 0x4800},
      {"Down", SDLK_DOWN, KMOD_NONE, 0x5000},
      {"Left", SDLK_LEFT, KMOD_NONE, 0x4B00},
      {"Right", SDLK_RIGHT, KMOD_NONE, 0x4D00},
      {"Home", SDLK_HOME, KMOD_NONE, 0x4700},
      {"End", SDLK_END, KMOD_NONE, 0x4F00},
      {"PgUp", SDLK_PAGEUP, KMOD_NONE, 0x4900},
      {"PgDn", SDLK_PAGEDOWN, KMOD_NONE, 0x5100},
      {"Ins", SDLK_INSERT, KMOD_NONE, 0x5200},
      {"Del", SDLK_DELETE, KMOD_NONE, 0x5300},
      {"Shift-Up", SDLK_UP, KMOD_LSHIFT, 0x4800},
      {"Ctrl-Left", SDLK_LEFT, KMOD_LCTRL, 0x7300},
      {"Ctrl-Right", SDLK_RIGHT, KMOD_RCTRL, 0x7400},
      {"Ctrl-End", SDLK_END, KMOD_LCTRL, 0x7500},
      {"Ctrl-PgDn", SDLK_PAGEDOWN, KMOD_LCTRL, 0x7600},
      {"Ctrl-Home", SDLK_HOME, KMOD_LCTRL, 0x7700},
      {"Ctrl-PgUp", SDLK_PAGEUP, KMOD_LCTRL, 0x8400},
      {"keypad 8 without Num Lock", SDLK_KP_8, KMOD_NONE, 0x4800},
      {"keypad point without Num Lock", SDLK_KP_PERIOD, KMOD_NONE, 0x5300},
      {"keypad 8 with Num Lock (typed as text)", SDLK_KP_8, KMOD_NUM, std::nullopt},
      {"Enter", SDLK_RETURN, KMOD_NONE, 0x1C0D},
      {"keypad Enter", SDLK_KP_ENTER, KMOD_NUM, 0x1C0D},
      {"Ctrl-Enter", SDLK_RETURN, KMOD_LCTRL, 0x1C0A},
      {"Esc", SDLK_ESCAPE, KMOD_NONE, 0x011B},
      {"Tab", SDLK_TAB, KMOD_NONE, 0x0F09},
      {"Shift-Tab", SDLK_TAB, KMOD_LSHIFT, 0x0F00},
      {"Backspace", SDLK_BACKSPACE, KMOD_NONE, 0x0E08},
      {"Ctrl-Backspace", SDLK_BACKSPACE, KMOD_LCTRL, 0x0E7F},
      {"Ctrl-C", SDLK_c, KMOD_LCTRL, 0x2E03},
      {"Ctrl-A", SDLK_a, KMOD_LCTRL, 0x1E01},
      {"Ctrl-Z with the right Ctrl", SDLK_z, KMOD_RCTRL, 0x2C1A},
      {"Ctrl-Shift-A", SDLK_a, KMOD_LCTRL | KMOD_LSHIFT, 0x1E01},
      {"Ctrl-2", SDLK_2, KMOD_LCTRL, 0x0300},
      {"Ctrl-[", SDLK_LEFTBRACKET, KMOD_LCTRL, 0x1A1B},
      {"Ctrl-1 (no such key on the PC)", SDLK_1, KMOD_LCTRL, std::nullopt},
      {"Alt-A", SDLK_a, KMOD_LALT, 0x1E00},
      {"Alt-1", SDLK_1, KMOD_LALT, 0x7800},
      {"Alt-0", SDLK_0, KMOD_LALT, 0x8100},
      {"AltGr with a letter types its character", SDLK_q, KMOD_RALT, std::nullopt},
      {"AltGr as the mode key", SDLK_q, KMOD_LALT | KMOD_MODE, std::nullopt},
      {"a letter comes as text", SDLK_a, KMOD_NONE, std::nullopt},
      {"Space comes as text", SDLK_SPACE, KMOD_NONE, std::nullopt},
      {"F11 is no key of the PC", SDLK_F11, KMOD_NONE, std::nullopt},
      {"F12 is no key of the PC", SDLK_F12, KMOD_NONE, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // As in the web table, each case is traced by name and checked without stopping the loop.
    EXPECT_EQ(window_key_word(c.key, c.mods), c.word);
  }
}

// window_command picks out the keys the window handles itself: F12 for a screenshot, and F11 or
// Alt-Enter for full screen. F11 and F12 also give no key word in the table above.
TEST(WindowKeys, TheWindowsOwnKeys) {
  EXPECT_EQ(window_command(SDLK_F12, KMOD_NONE), WindowCommand::Screenshot);
  EXPECT_EQ(window_command(SDLK_F11, KMOD_NONE), WindowCommand::ToggleFullScreen);
  EXPECT_EQ(window_command(SDLK_RETURN, KMOD_LALT), WindowCommand::ToggleFullScreen);
  // Enter without Alt, and other keys such as F1, give None.
  EXPECT_EQ(window_command(SDLK_RETURN, KMOD_NONE), WindowCommand::None);
  EXPECT_EQ(window_command(SDLK_F1, KMOD_NONE), WindowCommand::None);
}

// append_text_key_words turns typed UTF-8 text into one key word per character the PC's character
// set has, appending them in order. A character it lacks is skipped without stopping the
// characters around it, as the last case shows.
TEST(WindowKeys, TypedTextAsTable) {
  struct Case {
    std::string text;
    // This is the whole expected output in order: "42" must give two words, digit 4 first, and an
    // empty vector means nothing may be appended.
    std::vector<uint16_t> words;
  };
  // Non-ASCII characters are written as escaped UTF-8 bytes, so the bytes passed in do not depend
  // on how the source file is encoded.
  const Case cases[] = {
      {"a", {0x1E61}},
      {"A", {0x1E41}},
      {" ", {0x3920}},
      {"42", {0x0534, 0x0332}},
      {"\xc3\xa9", {0x0082}},  // é
      {"\xc2\xa3", {0x009C}},  // £
      {"\xc3\x9f", {0x00E1}},  // ß shows as the PC's beta
      {"\xe2\x82\xac", {}},    // € is not in the PC's character set
      {"x\xe2\x82\xacy", {0x2D78, 0x1579}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // A fresh vector for each case means the comparison sees only what this call appended.
    std::vector<uint16_t> words;
    append_text_key_words(c.text, words);
    EXPECT_EQ(words, c.words);
  }
}

}  // namespace
}  // namespace qz

#endif

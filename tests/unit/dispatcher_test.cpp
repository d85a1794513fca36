/*
 * Tests the instruction dispatcher by running small programs through test::run and comparing the
 * screen text, with the screen's lines joined by "|". The cases cover instruction letters with
 * flag modifiers, Y, N, digit and parenthesised conditions, labels, ":" continuation lines and
 * remarks. They also cover the op code error report, which waits for a key: Ctrl-C stops the
 * program and any other key goes on. handler_for must give a handler for exactly the listed
 * instruction letters.
 */
#include "interp/dispatcher.h"

#include <gtest/gtest.h>

#include "runtime/line_cursor.h"
#include "test_support.h"

namespace qz {
namespace {

using test::run;

// The expected screens show the rules. Remarks and blank lines print nothing. With no earlier
// match, Y is false and N is true. C follows the last parenthesised condition. A ":" line repeats
// the previous letter only when that line ran, so a continued remark prints nothing.
TEST(Dispatcher, DecodesLettersModifiersAndConditions) {
  struct Case {
    std::initializer_list<std::string_view> program;
    std::string screen;
  } cases[] = {
      {{"T:hello", "t:lower"}, "hello|lower"},
      {{"  T:lead blanks kept after colon? no:", "T: one blank"},
       "lead blanks kept after colon? no:| one blank"},
      {{"R: remark", "", "     ", "T:after"}, "after"},
      {{"TY:match", "TN:no match"}, "no match"},
      {{"T0:zero attempts", "T1:one", "T00:both zero", "T01:never"}, "zero attempts|both zero"},
      {{"TC:no condition yet", "T(1):yes", "TC:again", "T(0):no", "TC:not now"}, "yes|again"},
      // s makes the text screen commands: "a" types the rest where the cursor is.
      {{"THJSPVXRIO:all flag modifiers"}, "ll flag modifiers"},
      {{"*greet T:labelled", "*", "* T:anonymous", "*a1b2c3d4e5 T:long"}, "labelled|anonymous"},
      {{"T:first", ":continued", "R:", ":skipped"}, "first|continued"},
      {{"T:x", "TN(0):y", ":skipped after a skipped line"}, "x"},
  };
  // The program's first line names the failing case in the message.
  for (const auto& c : cases) EXPECT_EQ(run(c.program), c.screen) << *c.program.begin();
}

// The report fills four screen lines. It then sets the error flag, so the following "TE:" line
// runs.
TEST(Dispatcher, OpCodeErrorsShowTheReportAndGoOn) {
  for (std::string_view bad : {"Q: x", "T :hello", "B:", "9:", "?:"}) {
    // The second argument is the key input: a blank, which lets the program go on.
    std::string screen = run({bad, "TE:error flag seen", "T:next"}, " ");
    EXPECT_EQ(screen, "op code error  in following line:|" + std::string(bad) +
                          "|Press Ctrl-C to stop program,|or press any other key to go on.|"
                          "error flag seen|next")
        << bad;
  }
}

// Ctrl-C ends the run right after the report, so "T:after" never reaches the screen.
TEST(Dispatcher, OneReportPerLineAndCtrlCStops) {
  EXPECT_EQ(run({"Q:a", "T:after"}, "{Ctrl-C}"),
            "op code error  in following line:|Q:a|Press Ctrl-C to stop program,|"
            "or press any other key to go on.");
}

TEST(Dispatcher, HandlerTableCoversTheInstructionLetters) {
  for (char c = 'a'; c <= 'z'; ++c) {
    // Every lower-case letter outside this list must have no handler.
    bool is_instruction = std::string_view("acdefgjklmnprstuvwx").find(c) != std::string_view::npos;
    EXPECT_EQ(handler_for(uint8_t(c)) != nullptr, is_instruction) << c;
  }
  // A continuation ":" has no handler of its own.
  EXPECT_EQ(handler_for(':'), nullptr);
  EXPECT_EQ(to_lower('Q'), 'q');
  EXPECT_EQ(to_lower(0xC4), 0xC4);  // only ASCII letters fold
}

}  // namespace
}  // namespace qz

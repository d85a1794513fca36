#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "interp/dispatcher.h"
#include "interp/labels.h"
#include "machine/dos_memory.h"
#include "program/program_file.h"
#include "program/scramble.h"
#include "test_support.h"

namespace qz {
namespace {

using test::join;
using test::run;
using test::screen;

uint8_t text_byte(test::Rig& rig, uint16_t offset) {
  return rig.machine->memory().read8(rig.in.text_segment, offset);
}

TEST(Labels, ShortReferencesFindLongerLabelsByTheirFirstSixCharacters) {
  auto name = [](std::string_view s) {
    std::array<uint8_t, 9> b{};
    for (std::size_t i = 0; i < s.size(); ++i) b[i] = uint8_t(s[i]);
    return b;
  };
  struct Case {
    std::string_view label, reference;
    bool match;
  } cases[] = {
      {"abc", "abc", true},          {"abc", "ab", false},           {"ab", "abc", false},
      {"abcdefgh", "abcdef", true},  {"abcdefgh", "abcdefgh", true}, {"abcdefgh", "abcdefg", false},
      {"lesson1", "lesson2", false}, {"lesson1", "lesson", true},    {"abcdef", "abcdefgh", false},
      {"abcdefg", "abcdefg", true},
  };
  for (const auto& c : cases) {
    auto label = name(c.label), reference = name(c.reference);
    EXPECT_EQ(label_matches(label.data(), reference.data()), c.match)
        << c.label << " / " << c.reference;
  }
}

TEST(Labels, LongLabelsStayApartAndAreFoundBothWays) {
  // Forward (by search) and backward (through the table), 7 and 8 characters.
  EXPECT_EQ(run({"J:lesson2", "*lesson1 T:one", "J:end", "*lesson2 T:two", "J:lesson1", "*end"}),
            "two|one");
  EXPECT_EQ(
      run({"U:lessonab", "U:lessonab", "J:lesson", "*lessonaa T:aa", "E:", "*lessonab T:ab", "E:"}),
      "ab|ab|aa");
}

TEST(Labels, SecondRunOfAJumpGoesThroughItsToken) {
  const std::string program = join({"U:sub", "U:sub", "E:", "*sub J:go", "*go E:", "*x"});
  test::Rig rig(program);
  run(rig);
  const uint16_t jump = uint16_t(program.find("J:go") + 2);
  EXPECT_EQ(text_byte(rig, jump), LABEL_TOKEN);
  EXPECT_EQ(text_byte(rig, uint16_t(jump + 1)), 32 + 1);  // "go" is the second label
  // The first U: found its label by searching; the second through the table.
  EXPECT_EQ(text_byte(rig, 2), 's');
  const uint16_t use = uint16_t(program.find("U:sub", 1) + 2);
  EXPECT_EQ(text_byte(rig, use), LABEL_TOKEN);
  EXPECT_EQ(text_byte(rig, uint16_t(use + 1)), 32 + 0);
  EXPECT_EQ(text_byte(rig, uint16_t(use + 2)), 'b');  // the rest of the name stays
}

TEST(Labels, OneCharacterLabelsAndUnpatchableLinesKeepTheirNames) {
  const std::string program = join({"U:s", "U:s", "E:", "*s E:"});
  test::Rig rig(program);
  run(rig);
  EXPECT_EQ(text_byte(rig, 2), 's');
  EXPECT_EQ(text_byte(rig, 7), 's');
}

TEST(Labels, TheTableHoldsAtMost499Labels) {
  // The first search passes every label line; the 500th label is refused.
  std::string program = "J:none\r\nU:l498\r\nJ:l499\r\n";
  for (int i = 0; i < 498; ++i) program += "*l" + std::to_string(i) + "\r\n";
  program += "*l498 E:\r\n*l499\r\n";
  test::Rig rig(program, "   ");
  run(rig);
  EXPECT_EQ(rig.in.flow.table_end, LABEL_CAPACITY);
  EXPECT_EQ(screen(rig),
            "lspace error  in following line:|*l499|Press Ctrl-C to stop program,|"
            "or press any other key to go on.|This label is not found: none|"
            "Press Ctrl-C to stop program,|or press any other key to go on.|"
            "This label is not found: l499|"
            "Press Ctrl-C to stop program,|or press any other key to go on.");
}

TEST(Labels, ForgottenLabelsAreNotFoundButTheirTokensStillLead) {
  // The U: in the anonymous subroutine writes its token on its first run; after P:w it
  // still reaches "sub", which a name no longer finds.
  test::Rig rig(join({"J:start", "*", "U:sub", "E:", "*sub T:in sub", "E:", "*start U:*", "U:*",
                      "P:w", "U:*", "J:sub", "T:end"}),
                " ");
  run(rig);
  EXPECT_EQ(screen(rig),
            "in sub|in sub|in sub|This label is not found: sub|"
            "Press Ctrl-C to stop program,|or press any other key to go on.|end");
  EXPECT_EQ(rig.in.flow.table_end, 0);
  EXPECT_EQ(rig.in.flow.forgotten.size(), 2u);
}

TEST(Labels, ForgettingFreesTheTable) {
  std::string program;
  for (int i = 0; i < 300; ++i) program += "*l" + std::to_string(i) + "\r\n";
  program += "P:w\r\n";
  for (int i = 0; i < 300; ++i) program += "*m" + std::to_string(i) + "\r\n";
  program += "T:end\r\n";
  test::Rig rig(program);
  run(rig);
  EXPECT_EQ(screen(rig), "end");
  EXPECT_EQ(rig.in.flow.table_end, 300);
}

TEST(Labels, JumpsToOffsetsGoBackDirectlyAndForwardBySearch) {
  // Offsets are written with five digits, so the text's length does not depend on them.
  std::string program = join({"T:a", "J:#OOOOO", "T:skipped", "*b T:b", "E:", "T:c", "U:back",
                              "T:end", "E:", "*back J:#BBBBB"});
  auto put = [&](std::string_view mark, std::string_view line) {
    char digits[6];
    std::snprintf(digits, sizeof digits, "%05zu", program.find(line));
    program.replace(program.find(mark), 5, digits);
  };
  put("OOOOO", "T:c");
  put("BBBBB", "*b T:b");
  test::Rig rig(program);
  run(rig);
  EXPECT_EQ(screen(rig), "a|c|b|end");
  // An offset past the end of the text ends the file: here it returns from the use.
  EXPECT_EQ(run({"U:far", "T:returned", "E:", "*far J:#9999", "T:never"}), "returned");
  EXPECT_EQ(run({"J:#", "T:after"}, " "),
            "expression error  in following line:|J:#|Press Ctrl-C to stop program,|"
            "or press any other key to go on.|after");
}

TEST(Labels, WaitingForTheNextPOrMLine) {
  EXPECT_EQ(run({"J:@p", "T:skipped", "M:x", "T:skipped", "p:", "T:after p", "J:@M", "T:skipped",
                 "m:", "T:after m"}),
            "after p|after m");
}

TEST(Labels, TheEndOfTheTextReturnsWithoutTakingLeftoverTextForALabel) {
  // The last line leaves "nowhere" at the line cursor; the end of the text returns
  // from the use and does not jump there.
  EXPECT_EQ(run({"U:sub", "T:back", "E:", "*sub T:in sub", "R:nowhere"}), "in sub|back");
}

TEST(Uses, ThirtyThreeNestedUsesAreRefused) {
  test::Rig rig(join({"U:r", "E:", "*r U:r", "E:"}), " ");
  run(rig);
  EXPECT_EQ(rig.in.flow.use_depth, 0);
  EXPECT_EQ(screen(rig),
            "uspace error  in following line:|*r U:r|"
            "Press Ctrl-C to stop program,|or press any other key to go on.");
}

TEST(Uses, UseFramesLiveInTheDataSegment) {
  test::Rig rig(join({"U:sub", "E:", "*sub R:"}));
  // Run the U: line only.
  rig.in.mods.h = rig.in.mods.j = false;
  fetch_line(rig.in);
  run_line(rig.in);
  const uint8_t* frame = rig.machine->dos_memory().ds() + ds::USE_STACK;
  auto field = [&](int i) { return uint16_t(frame[2 * i] | (frame[2 * i + 1] << 8)); };
  EXPECT_EQ(rig.in.flow.use_depth, 1);
  EXPECT_EQ(field(0), rig.in.text_segment);
  EXPECT_EQ(field(1), 7);  // the line after the U:
  EXPECT_EQ(field(2), rig.in.text_length);
  EXPECT_TRUE(rig.in.use_in_progress);
  EXPECT_EQ(rig.in.search, SearchKind::Label);
}

TEST(Uses, AMissingModuleIsReportedAndTheRunGoesOn) {
  EXPECT_EQ(run({"U:nomodule", "T:after", "U:nomod, part", "T:again"}),
            "nomodule.QZX not found|after|nomod.QZX not found|again");
}

TEST(Uses, AnAnonymousUseStaysAUse) {
  // A label missing in the anonymous subroutine names a module; a missing module file shows
  // its name, the use is given up, and the E: after it ends the run.
  EXPECT_EQ(run({"J:go", "*", "J:none", "T:in", "E:", "*go U:*", "T:back", "E:"}, " "),
            "none.QZX not found|in");
}

using ModuleFile = test::ProgramFile;

TEST(Uses, ModuleBlocksAreFreedByEAndByL) {
  ModuleFile module("lfmodule.QZX", {"T:in the module", "*local E:"});
  ModuleFile outer("lfouter.QZX", {"U:lfinner"});
  ModuleFile inner("lfinner.QZX", {"L: lfnext, go"});
  ModuleFile next("lfnext.QZX", {"T:never shown", "*go T:linked"});
  test::Rig rig;
  const uint32_t free_before = rig.machine->dos_memory().largest_block();

  rig.set_program(join({"U:lfmodule", "U:lfmodule", "T:back", "U:local"}));
  run(rig);
  EXPECT_EQ(screen(rig), "in the module|in the module|back|local.QZX not found");
  EXPECT_EQ(rig.machine->dos_memory().largest_block(), free_before);
  EXPECT_EQ(rig.in.flow.table_end, 0);  // the module's label went with it

  rig.in.end_of_program = false;
  rig.set_program(join({"TX:", "U:lfouter", "T:never shown"}));
  run(rig);
  EXPECT_EQ(screen(rig), "linked");
  EXPECT_EQ(rig.machine->dos_memory().largest_block(), free_before);
  EXPECT_EQ(rig.in.flow.use_depth, 0);
}

}  // namespace
}  // namespace qz

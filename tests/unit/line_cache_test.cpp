// What the interpreter learns about program lines (line ends, table lookups) must be
// forgotten whenever the text or the LabelTable changes under it.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "interp/labels.h"
#include "program/program_file.h"
#include "program/scramble.h"
#include "runtime/line_cursor.h"
#include "test_support.h"

namespace qz {
namespace {

using test::join;
using test::run;
using test::screen;

std::string text_of(test::Rig& rig) {
  const uint8_t* p = rig.machine->memory().data() + linear_address(rig.in.text_segment, 0);
  return std::string(reinterpret_cast<const char*>(p), rig.in.text_length);
}

using test::ProgramFile;

TEST(LineCache, LinkedProgramsWithLinesAtTheSameOffsets) {
  // Both files start with lines of other lengths at offset 0, 9, ...: each link must read
  // the new text's lines, not the line ends learned from the other.
  ProgramFile main_file("lcmain.QZX", {"C:n=n+1", "T:main #n", "L(n<3):lcother"});
  ProgramFile other("lcother.QZX",
                    {"T:other line #n", "T:x", "L:lcmain    "});  // as long as lcmain
  test::Rig rig(join({"L:lcmain"}));
  run(rig);
  EXPECT_EQ(screen(rig), "main 1|other line 1|x|main 2|other line 2|x|main 3");
}

TEST(LineCache, ModulesLoadedOneAfterTheOtherIntoTheSameBlock) {
  // Two modules of the same size take the same block in turn; the second's lines end
  // elsewhere than the first's.
  ProgramFile a("lcmoda.QZX", {"T:module a long", "E:"});
  ProgramFile b("lcmodb.QZX", {"T:b", "T:bbbbbbbb", "E:"});
  test::Rig rig(join({"U:lcmoda", "T:back", "U:lcmodb", "U:lcmoda", "T:end"}));
  run(rig);
  EXPECT_EQ(screen(rig), "module a long|back|b|bbbbbbbb|module a long|end");
}

TEST(LineCache, AModuleReloadedAfterItsBlockWasFreedReadsItsTextAgain) {
  // The same module twice: its tokens of the first load are gone with its block, and the
  // second load runs from its fresh text.
  ProgramFile m("lcmodc.QZX", {"C:ab=ab+1", "T:ab=#ab", "E:"});
  test::Rig rig(join({"U:lcmodc", "U:lcmodc", "U:lcmodc"}));
  run(rig);
  EXPECT_EQ(screen(rig), "ab=1|ab=2|ab=3");
}

TEST(LineCache, TokensWrittenOnTheFirstRunAreReadOnTheNext) {
  test::Rig rig(join({"*top C:abc=abc+1", "J(abc<3):top", "T:#abc"}));
  run(rig);
  EXPECT_EQ(screen(rig), "3");
  const std::string text = text_of(rig);
  // "abc" became a VarToken (index 2 + 32) and a FillByte everywhere it was found again;
  // the label reference became a LabelToken.
  EXPECT_EQ(text.substr(7, 3), std::string("\xFA\x22\xFB"));
  EXPECT_EQ(text.substr(11, 3), std::string("\xFA\x22\xFB"));
  EXPECT_EQ(text.substr(20, 3), std::string("\xFA\x22\xFB"));
  EXPECT_EQ(text.substr(27, 2), std::string("\xFD\x20"));
}

TEST(LineCache, ExecutedTextThatLooksLikeAProgramLineWritesNoTokens) {
  // The X: text has the same shape as the program's own line; it neither writes tokens
  // into the text nor takes the line's place in what was learned about it.
  test::Rig rig(
      join({"C:ab=1;k=0", "*l C:k=k+1", "X:\"C:ab=ab+10\"", "J(k<3):l", "T:#ab", "T:#k"}));
  const std::string before = text_of(rig);
  run(rig);
  EXPECT_EQ(screen(rig), "31|3");
  const std::string after = text_of(rig);
  const std::size_t x = before.find("X:");
  EXPECT_EQ(after.substr(x, 17), before.substr(x, 17)) << "the X: line is untouched";
}

TEST(LineCache, AProgramThatWritesIntoItsOwnTextIsReadAgain) {
  // P x: writes a letter over the line end of a line that has run already.
  test::Rig rig;
  const std::string seg = std::to_string(rig.in.main_segment);
  const std::string first = "C:%a=" + seg + "\r\n";
  // The carriage return after the label line becomes a "c"; its line feed then ends it,
  // and the empty line after it is skipped.
  const std::size_t at = first.size() + std::string("*l T:ab").size();
  rig.set_program(join({first.substr(0, first.size() - 2), "*l T:ab", "", "C:k=k+1",
                        "PX(k<2):" + std::to_string(at) + ",99", "J(k<2):l"}));
  run(rig);
  EXPECT_EQ(screen(rig), "ab|abc");
}

TEST(LineCache, TableLookupsFollowTheModulesSections) {
  // Two modules whose sections begin at the same entry, with the label l at different
  // places in them: each finds its own.
  ProgramFile a("lcmodd.QZX", {"*l C:k=k+1", "*z J(k<2):l", "E:"});
  ProgramFile b("lcmode.QZX", {"*y T:y#j", "*l C:j=j+1", "J(j<2):l", "E:"});
  test::Rig rig(join({"U:lcmodd", "U:lcmode", "T:#k", "T:#j"}));
  run(rig);
  EXPECT_EQ(screen(rig), "y0|2|2");
}

TEST(LineCache, ForgottenLabelsAreNotFoundByTheirOldEntries) {
  // P:w empties the section; the label then has to be found by a search again, which
  // reaches the end of the text.
  test::Rig rig(join({"*l C:k=k+1", "P(k>1):w", "J(k<3):l", "T:#k"}), " ");
  run(rig);
  EXPECT_EQ(screen(rig),
            "This label is not found: l|Press Ctrl-C to stop program,|"
            "or press any other key to go on.|2");
}

TEST(LineCache, FetchAfterTheTextChangedInPlace) {
  test::Rig rig(join({"T:one", "T:two"}));
  fetch_line(rig.in);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(rig.in.line())), "T:one");
  EXPECT_EQ(rig.in.next_offset, 7);
  // A new text in the same block, as a load puts it there.
  rig.set_program(join({"T:longer line", "T:x"}));
  rig.in.lines.forget_text(rig.in.text_segment);
  fetch_line(rig.in);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(rig.in.line())), "T:longer line");
  EXPECT_EQ(rig.in.next_offset, 15);
  fetch_line(rig.in);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(rig.in.line())), "T:x");
}

TEST(LineCache, AnyWriteIntoTheTextRenewsWhatWasLearnedOfItsLines) {
  // What was learned of a line holds until something writes into its text, whoever writes
  // and whatever the byte: the decoded form is then given back empty, and the line is
  // scanned again.
  test::Rig rig(join({"*l C:i=i+1", "C:k=k+1", "J(k<3):l", "T:one two"}));
  run(rig);
  auto fetch_at = [&](uint16_t offset) {
    rig.in.next_offset = offset;
    fetch_line(rig.in);
    return std::string(reinterpret_cast<const char*>(rig.in.line()));
  };
  fetch_at(0);
  ASSERT_NE(rig.in.fetched_line, nullptr);
  EXPECT_EQ(rig.in.lines.decoded(*rig.in.fetched_line).kind, DecodedLine::Compute)
      << "kept from the run";
  Memory& mem = rig.machine->memory();
  mem.write8(rig.in.text_segment, 6, mem.read8(rig.in.text_segment, 6));  // the same byte
  fetch_at(0);
  EXPECT_EQ(rig.in.lines.decoded(*rig.in.fetched_line).length, 0) << "made again from the text";

  // A line end written into "T:one two" by a plain write is found by the next fetch.
  const uint16_t last = uint16_t(rig.in.text_length - 11);
  EXPECT_EQ(fetch_at(last), "T:one two");
  mem.write8(rig.in.text_segment, uint16_t(last + 5), 13);
  EXPECT_EQ(fetch_at(last), "T:one");
  // The rest is a line of its own, past the byte after the line end (skipped as a line feed).
  EXPECT_EQ(fetch_at(rig.in.next_offset), "wo");

  // A write elsewhere leaves the text's lines as they were learned.
  fetch_at(0);
  rig.in.lines.decoded(*rig.in.fetched_line) = DecodedLine{};
  rig.in.lines.decoded(*rig.in.fetched_line).length = 7;
  mem.write8(0x5000, 0, 1);
  fetch_at(0);
  EXPECT_EQ(rig.in.lines.decoded(*rig.in.fetched_line).length, 7);
}

}  // namespace
}  // namespace qz

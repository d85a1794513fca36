// The command line: a table of argument lists and what they ask for.
#include "app/options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qz {
namespace {

using Args = std::vector<std::string>;

TEST(OptionsTest, RunsParseIntoOptions) {
  struct Case {
    const char* name;
    Args args;
    void (*check)(const Options&);
  };
  const Case cases[] = {
      {"name and arguments",
       {"lesson", "a", "--b"},
       [](const Options& o) {
         EXPECT_EQ(o.args, (Args{"lesson", "a", "--b"}));
       }},
      {"no name", {}, [](const Options& o) { EXPECT_TRUE(o.args.empty()); }},
      {"double dash ends options",
       {"--", "--plain"},
       [](const Options& o) {
         EXPECT_FALSE(o.plain);
         EXPECT_EQ(o.args, (Args{"--plain"}));
       }},
      {"front ends",
       {"--tty", "--headless", "x"},
       [](const Options& o) { EXPECT_EQ(o.front_end, FrontEndChoice::Headless); }},
      {"line mode",
       {"--lines", "--keys", "a", "x"},
       [](const Options& o) {
         EXPECT_EQ(o.front_end, FrontEndChoice::Lines);
         EXPECT_EQ(o.keys_text, "a");
       }},
      {"the last front end named counts",
       {"--lines", "--tty", "x"},
       [](const Options& o) { EXPECT_EQ(o.front_end, FrontEndChoice::Tty); }},
      {"no front end named",
       {"x"},
       [](const Options& o) { EXPECT_EQ(o.front_end, FrontEndChoice::Auto); }},
      {"a NAME that looks like a file is the NAME",
       {"demo.QZX", "--lines"},
       [](const Options& o) {
         EXPECT_EQ(o.front_end, FrontEndChoice::Auto);
         EXPECT_FALSE(o.plain);
         EXPECT_EQ(o.args, (Args{"demo.QZX", "--lines"}));
       }},
      {"value after a blank",
       {"--keys", "abc", "x"},
       [](const Options& o) { EXPECT_EQ(o.keys_text, "abc"); }},
      {"value after =",
       {"--screen-dump=s.txt", "--wav=t.wav", "x"},
       [](const Options& o) {
         EXPECT_EQ(o.screen_dump, "s.txt");
         EXPECT_EQ(o.wav, "t.wav");
       }},
      {"clock",
       {"--clock", "real", "x"},
       [](const Options& o) { EXPECT_EQ(o.clock, ClockMode::Real); }},
      {"drives in order",
       {"--drive", "c=/tmp/a", "--drive=D=b", "x"},
       [](const Options& o) {
         ASSERT_EQ(o.drives.size(), 2u);
         EXPECT_EQ(o.drives[0], (std::pair<char, std::string>{'c', "/tmp/a"}));
         EXPECT_EQ(o.drives[1], (std::pair<char, std::string>{'D', "b"}));
       }},
      {"flags",
       {"--plain", "--shell", "--printer", "p.txt", "x"},
       [](const Options& o) {
         EXPECT_TRUE(o.plain);
         EXPECT_TRUE(o.shell);
         EXPECT_EQ(o.printer, "p.txt");
       }},
      {"a run recorded and traced",
       {"--record-keys", "k.txt", "--trace=t.txt", "x"},
       [](const Options& o) {
         EXPECT_EQ(o.record_keys, "k.txt");
         EXPECT_EQ(o.trace, "t.txt");
         EXPECT_FALSE(o.check);
       }},
      {"--check takes the files after the options",
       {"--plain", "--check", "a.txt", "B.QZX"},
       [](const Options& o) {
         EXPECT_TRUE(o.check);
         EXPECT_TRUE(o.plain);
         EXPECT_EQ(o.args, (Args{"a.txt", "B.QZX"}));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ParsedCommand p = parse_command_line(c.args);
    ASSERT_EQ(p.kind, ParsedCommand::Run) << p.error;
    c.check(p.options);
  }
}

TEST(OptionsTest, HelpVersionAndErrors) {
  struct Case {
    Args args;
    ParsedCommand::Kind kind;
    const char* error;
  };
  const Case cases[] = {
      {{"--help", "--bogus"}, ParsedCommand::Help, ""},
      {{"--version"}, ParsedCommand::Version, ""},
      {{"--bogus", "x"}, ParsedCommand::Error, "unknown option --bogus"},
      {{"--keys"}, ParsedCommand::Error, "option --keys needs a value"},
      {{"--plain=1", "x"}, ParsedCommand::Error, "option --plain takes no value"},
      {{"--lines=yes", "x"}, ParsedCommand::Error, "option --lines takes no value"},
      {{"--clock", "fast", "x"}, ParsedCommand::Error, "--clock takes real or virtual, not 'fast'"},
      {{"--drive", "cd", "x"}, ParsedCommand::Error, "--drive takes X=DIR, not 'cd'"},
      {{"--drive", "1=/tmp", "x"}, ParsedCommand::Error, "--drive takes X=DIR, not '1=/tmp'"},
      {{"--check"}, ParsedCommand::Error, "--check needs at least one program FILE"},
      {{"--trace"}, ParsedCommand::Error, "option --trace needs a value"},
      {{"--check=a.txt"}, ParsedCommand::Error, "option --check takes no value"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.front());
    const ParsedCommand p = parse_command_line(c.args);
    EXPECT_EQ(p.kind, c.kind);
    EXPECT_EQ(p.error, c.error);
  }
}

}  // namespace
}  // namespace qz

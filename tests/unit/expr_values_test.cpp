// The language's values: number texts, the evaluator, the built-in functions, the variable
// store and the C:, D: and X: statements.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "allocation_count.h"
#include "expr/builtins.h"
#include "expr/evaluator.h"
#include "expr/number_format.h"
#include "expr/store_detail.h"
#include "expr/variable_store.h"
#include "interp/dispatcher.h"
#include "machine/bios_clock.h"
#include "machine/bios_keyboard.h"
#include "machine/dos_memory.h"
#include "test_support.h"

namespace qz {
namespace {

struct ExprRig : test::Rig {
  ExprRig() { in.options.silent_errors = true; }

  // Makes `text` the current line, with the cursor at its start and fresh temporaries.
  void set_line(std::string_view text) {
    std::memset(in.line(), 0, ds::LINE_BUFFER_SIZE);
    std::memcpy(in.line(), text.data(), text.size());
    in.cursor = 0;
    in.reported_line.reset();
    in.no_patch = true;
    reset_scratch(in);
  }

  // The value of the expression `text` as text, or "<none>" when no expression stands there.
  std::string eval(std::string_view text) {
    set_line(text);
    if (!eval_expression(in)) return "<none>";
    EXPECT_EQ(operand_depth(in), 1) << text;
    StringRef s = pop_string(in);
    return std::string(reinterpret_cast<const char*>(s.text), s.length);
  }

  // Runs lines (joined with CR LF) as a program to its end.
  void run(std::initializer_list<std::string_view> lines) {
    std::string text;
    for (auto l : lines) text.append(l).append("\r\n");
    set_program(text);
    in.end_of_program = false;
    try {
      dispatch_loop(in);
    } catch (const RunEnded&) {
    }
  }

  std::string program_text() const {
    const uint8_t* p = machine->memory().data() + linear_address(in.text_segment, 0);
    return std::string(reinterpret_cast<const char*>(p), in.text_length);
  }
};

struct Case {
  std::string_view expression;
  std::string_view value;
};

void expect_values(ExprRig& rig, std::initializer_list<Case> cases) {
  for (const auto& c : cases) EXPECT_EQ(rig.eval(c.expression), c.value) << c.expression;
}

TEST(NumberText, EightSignificantDigitsAndThreeDigitExponents) {
  const struct {
    float value;
    std::string_view text;
  } cases[] = {
      {100.0f, "100"},
      {1.0f / 3.0f, "0.33333334"},
      {1e8f, "1e+008"},
      {9.5367431640625e-07f, "9.5367432e-007"},
      {123456789.0f, "1.2345679e+008"},
      {12345678.0f, "12345678"},
      {0.5f, "0.5"},
      {-2.25f, "-2.25"},
      {0.0f, "0"},
      {1e-5f, "9.9999997e-006"},
      {1e20f, "1e+020"},
      {0.0001f, "9.9999997e-005"},
      {0.25f, "0.25"},
  };
  for (const auto& c : cases) EXPECT_EQ(format_number(c.value), c.text) << c.text;
}

TEST(NumberText, DecimalsAndExponentialForm) {
  const struct {
    float value;
    int decimals;
    bool exponential;
    std::string_view text;
  } cases[] = {
      {3.14159f, 2, false, "3.14"},        {2.0f, 0, false, "2"},
      {1234.5f, 0, true, "1.234500e+003"}, {0.25f, 12, false, "0.250000000000"},
      {-1.5f, 1, false, "-1.5"},           {3e38f, 0, true, "3.000000e+038"},
  };
  for (const auto& c : cases) {
    char out[NUMBER_TEXT_MAX];
    int n = format_decimals_to(out, c.value, c.decimals, c.exponential);
    EXPECT_EQ(std::string_view(out, std::size_t(n)), c.text);
  }
}

TEST(Evaluator, PrecedenceAndAssociativity) {
  ExprRig rig;
  expect_values(rig, {
                         {"2+3*4", "14"},       {"(2+3)*4", "20"},
                         {"10-4-3", "3"},       {"2*-3", "-6"},
                         {"1+2=3", "1"},        {"1<2<3", "1"},
                         {"1 ! 0", "1"},        {"1 & 0", "0"},
                         {"^0", "1"},           {"~5", "0"},
                         {"1 ! 0 & 0", "0"},    {"-(-5)", "5"},
                         {"--5", "<none>"},     {"0.1+0.2", "0.30000001"},
                         {"1/3", "0.33333334"}, {"2 < 3 !! 1", "1"},
                         {"8/2/2", "2"},        {"-7 % 3", "-1"},
                         {"7 % -3", "1"},       {"5 % 0", "0"},
                         {"7.9 % 2.9", "1"},    {"3 <> 4", "1"},
                         {"3 >= 3", "1"},       {"3 <= 2", "0"},
                         {"4 > 3", "1"},        {"  ( 1 + 2 ) * 2 ", "6"},
                         {"1e3", "1000"},       {"1.5e-1", "0.15000001"},
                         {".5", "0.5"},         {"1.", "1"},
                         {"1e", "1"},           {"", "<none>"},
                         {")", "<none>"},       {"1+", "<none>"},
                     });
  // "^" is no infix operator: the expression ends before it.
  rig.set_line("-2^2");
  ASSERT_TRUE(eval_expression(rig.in));
  EXPECT_EQ(pop_number(rig.in), -2.0f);
  EXPECT_EQ(rig.in.cursor, 2);
  // "==" is no operator: its second "=" starts a right operand that fails.
  EXPECT_EQ(rig.eval("1==1"), "<none>");
}

TEST(Evaluator, TextComparisonAndJoining) {
  ExprRig rig;
  expect_values(rig, {
                         {R"("abc"="abc  ")", "1"},
                         {R"("ABC"<"abc")", "1"},
                         {R"(""="   ")", "1"},
                         {R"(""=0)", "0"},
                         {R"(5="5")", "1"},
                         {R"("5"=5)", "1"},
                         {R"("ab"!!12)", "ab12"},
                         {"1 !! 2", "12"},
                         {R"(1+"2")", "3"},
                         {R"("b">"abc")", "1"},
                         {R"("x" !! "y" !! "z")", "xyz"},
                         {R"("a"<"a ")", "0"},
                         {R"("é"  > "z")", "1"},  // bytes compare unsigned
                     });
}

TEST(Evaluator, DivisionByZeroSetsTheErrorFlagOnly) {
  ExprRig rig;
  rig.in.error = false;
  EXPECT_EQ(rig.eval("7 % 0"), "0");
  EXPECT_FALSE(rig.in.error);
  EXPECT_EQ(rig.eval("7/0"), "0");
  EXPECT_TRUE(rig.in.error);
  EXPECT_EQ(rig.in.expr.reports, 0u);
}

TEST(Evaluator, SystemValues) {
  ExprRig rig;
  rig.in.expr.text_length = 7;
  rig.in.answers.match_position = 4;
  rig.in.answers.match_length = 3;
  rig.in.answers.match_number = 2;
  expect_values(rig, {{"%LEN", "7"},
                      {"%len", "7"},
                      {"%m", "4"},
                      {"%L", "3"},
                      {"%n", "2"},
                      {"%c+%r+%x+%y", "0"},
                      {"%e", "0"},
                      {"7 % %n", "1"}});
  // "%lend" is %len followed by the letter d.
  rig.set_line("%lend");
  ASSERT_TRUE(eval_expression(rig.in));
  EXPECT_EQ(pop_number(rig.in), 7.0f);
  EXPECT_EQ(rig.in.line()[rig.in.cursor], 'd');
  // After an operand "%" is the remainder operator: 7 modulo the variable n.
  rig.run({"C:n=4"});
  EXPECT_EQ(rig.eval("7 %n"), "3");
}

TEST(Evaluator, ReturnOffsetOfTheInnermostUse) {
  ExprRig rig;
  rig.run({"U:sub", "C:outside=%e", "E:", "*sub C:r=%e", "E:"});
  EXPECT_EQ(rig.eval("r"), "7");  // the line after "U:sub\r\n"
  EXPECT_EQ(rig.eval("outside"), "0");
}

TEST(Evaluator, StringLiterals) {
  ExprRig rig;
  EXPECT_EQ(rig.eval(R"(  "a b" )"), "a b");
  EXPECT_EQ(rig.eval(R"("")"), "");
  EXPECT_EQ(rig.in.expr.reports, 0u);
  // A literal without its closing quote reports and still yields the rest of the line.
  EXPECT_EQ(rig.eval(R"("abc def)"), "abc def");
  EXPECT_EQ(rig.in.expr.reports, 1u);
  EXPECT_TRUE(rig.in.error);
}

TEST(Evaluator, IntegerArguments) {
  ExprRig rig;
  rig.run({"C:x=5"});
  const struct {
    std::string_view text;
    int16_t value;
    uint16_t cursor;
  } cases[] = {
      {"  42abc", 42, 4}, {"x+1", 6, 3},      {")", NO_VALUE, 0}, {"12+3", 12, 2},
      {"7 * 2", 7, 1},    {"70000", 4464, 5}, {"-2.9", -2, 4},    {"(1e6)", 16960, 5},
  };
  for (const auto& c : cases) {
    rig.set_line(c.text);
    EXPECT_EQ(eval_int(rig.in), c.value) << c.text;
    EXPECT_EQ(rig.in.cursor, c.cursor) << c.text;
  }
}

TEST(Evaluator, ConditionsThroughTheDispatcher) {
  ExprRig rig;
  rig.in.options.silent_errors = false;
  rig.run({"C:a=2", "T(a=2):yes", "T(a>2):no", "T(\"ab\"=\"ab \"):text", "TC:again"});
  EXPECT_EQ(rig.row(0), "yes");
  EXPECT_EQ(rig.row(1), "text");
  EXPECT_EQ(rig.row(2), "again");
}

TEST(Functions, NamesAreRecognisedOnlyBeforeABlankOrParenthesis) {
  EXPECT_EQ(BUILTIN_NAMES.size(), 46u);
  const struct {
    std::string_view text;
    int fn;
  } cases[] = {
      {"abs(", 0},  {"ABS ", 0},     {"Abs(", 0},  {"absx", -1}, {"abs-", -1}, {"ins(", 45},
      {"fix(", 9},  {"int(", 8},     {"xyz(", -1}, {"ab(", -1},  {"a1c(", -1}, {"kEy ", 1},
      {"{bs(", -1}, {"ab\xf3(", -1}, {"`bs(", -1}, {"zzz(", -1}, {"aaa(", -1},
  };
  // Every name, in either case, is the function of its place in the list.
  for (std::size_t i = 0; i < BUILTIN_NAMES.size(); ++i) {
    for (bool upper : {false, true}) {
      std::string text(BUILTIN_NAMES[i]);
      if (upper) std::transform(text.begin(), text.end(), text.begin(), ::toupper);
      text += "(";
      EXPECT_EQ(scan_function_name(reinterpret_cast<const uint8_t*>(text.data())), int(i)) << text;
    }
  }
  for (const auto& c : cases) {
    std::string text(c.text);
    text.append(4, '\0');
    EXPECT_EQ(scan_function_name(reinterpret_cast<const uint8_t*>(text.data())), c.fn) << c.text;
  }
  ExprRig rig;
  rig.run({"C:abs=10;len=3"});
  expect_values(rig, {{"ABS(-3)", "3"}, {"abs (-3)", "3"}, {"abs-3", "7"}, {"len+1", "4"}});
  // "len +1" reads as a call without its parenthesis.
  EXPECT_EQ(rig.eval("len +1"), "<none>");
  EXPECT_GT(rig.in.expr.reports, 0u);
}

TEST(Functions, ConversionsAndTexts) {
  ExprRig rig;
  expect_values(rig, {
                         {"chr(65)", "A"},
                         {"chr(321)", "A"},
                         {R"(asc("AB"))", "65"},
                         {"len(100)", "3"},
                         {"str(1/4)", "0.25"},
                         {R"(flo("12abc"))", "12"},
                         {"int(2.9)", "2"},
                         {"int(-2.9)", "-2"},
                         {"fix(70000)", "4464"},
                         {R"(cap("aBc1"))", "ABC1"},
                         {R"(lwr("ABC"))", "abc"},
                         {R"(rsp("a b  c"))", "abc"},
                         {R"(len(tsp("ab  ")))", "2"},
                         {R"(tsp("  ab  ") !! "|")", "  ab|"},
                         {"abs(-2.5)", "2.5"},
                         {"sgn(-0.5)", "-1"},
                         {"sgn(0)", "0"},
                         {"sgn(3)", "1"},
                         {"sin(90)", "1"},
                         {"cos(60)", "0.49999961"},
                         {"atn(1)", "45"},
                         {"log(1000)", "3"},
                         {"lne(10)", "2.3025851"},
                         {"exp(1)", "2.7182817"},
                         {"sqr(2)", "1.4142135"},
                         {"spc(3) !! \"|\"", "   |"},
                         {"spc(-2)", ""},
                         {R"(wrd("  the quick  fox", 2))", "quick"},
                         {R"(wrd("  the quick  fox" 3))", "fox"},
                         {R"(wrd("  the quick  fox", 4))", ""},
                         {R"(wrd("  the quick  fox", 0))", ""},
                         {R"(swp("banana","an"))", "bnnnnn"},
                         {R"(swp("banana","a"))", "banana"},
                         {R"(ins("banana","an",1))", "2"},
                         {R"(ins("banana","an",3))", "4"},
                         {R"(ins("banana","an",7))", "0"},
                         {R"(ins("banana","an",-5))", "2"},
                         {R"(ins("banana","",1))", "0"},
                         {R"(ins("banana","nab",1))", "0"},
                         {"dec(3.14159, 2)", "3.14"},
                         {"dec(2, 0)", "2"},
                         {"dec(1234.5, -1)", "1.234500e+003"},
                         {"dec(1, 12)", "1.000000000000"},
                         {"dec(1, 18)", "1.00"},  // the low four bits give the decimals
                         {R"(bwa("a", "_"))", "A"},
                         {R"(asc(bwa("", "a")))", "0"},
                         {R"(asc(""))", "0"},
                         {"vfn(7)", "7"},
                         {R"(pnt("x"))", "x"},
                         {"int(2) + vst(3)", "5"},
                     });
}

// The text functions go through their texts eight bytes at a time: every length up to
// past two words, letters at the edges of the alphabet, bytes above 0x7F, NULs and blanks
// at each place.
TEST(Functions, TextFunctionsAtEveryLength) {
  ExprRig rig;
  const std::string source = "ab`{z@AZ[\xE1 q Q  x{yZ m";
  for (std::size_t length = 0; length <= source.size(); ++length) {
    const std::string s = source.substr(0, length);
    std::string upper, lower, packed;
    std::vector<std::string> words;
    bool in_word = false;
    for (const char c : s) {
      upper += c >= 'a' && c <= 'z' ? char(c - 32) : c;
      lower += c >= 'A' && c <= 'Z' ? char(c + 32) : c;
      if (c != ' ') packed += c;
      if (c != ' ' && !in_word) words.emplace_back();
      if (c != ' ') words.back() += c;
      in_word = c != ' ';
    }
    const std::string quoted = "\"" + s + "\"";
    SCOPED_TRACE(quoted);
    EXPECT_EQ(rig.eval("cap(" + quoted + ")"), upper);
    EXPECT_EQ(rig.eval("lwr(" + quoted + ")"), lower);
    EXPECT_EQ(rig.eval("rsp(" + quoted + ")"), packed);
    for (std::size_t k = 0; k <= words.size() + 1; ++k) {
      const std::string word = k >= 1 && k <= words.size() ? words[k - 1] : "";
      EXPECT_EQ(rig.eval("wrd(" + quoted + "," + std::to_string(k) + ")"), word) << k;
    }
    // Each one-character pattern from each place.
    for (std::size_t from = 1; from <= length + 1; ++from) {
      for (const char c : std::string("aZ m\xE1")) {
        const std::size_t at = from - 1 < length ? s.find(c, from - 1) : std::string::npos;
        const std::string expected = at == std::string::npos ? "0" : std::to_string(at + 1);
        EXPECT_EQ(rig.eval("ins(" + quoted + ",\"" + std::string(1, c) + "\"," +
                           std::to_string(from) + ")"),
                  expected)
            << c << " from " << from;
      }
    }
  }
  expect_values(rig, {
                         // A NUL ends the search, but is copied as any character.
                         {R"(ins("ab"!!chr(0)!!"xy","x",1))", "0"},
                         {R"(ins("ab"!!chr(0)!!"xy","b",1))", "2"},
                         {R"(ins("abcdefghij"!!chr(0),chr(0),1))", "0"},
                         {R"(len(cap("ab"!!chr(0)!!"cdefghijk")))", "12"},
                         {R"(len(rsp("a "!!chr(0)!!" cdefghij k")))", "11"},
                         // Patterns of more characters, at the last places they fit.
                         {R"(ins("abcdefghijklmnopq","pq",1))", "16"},
                         {R"(ins("abcdefghijklmnopq","pq",16))", "16"},
                         {R"(ins("abcdefghijklmnopq","pq",17))", "0"},
                         {R"(ins("abcdefghijklmnopq","pqr",1))", "0"},
                         {R"(ins("abc","abcd",1))", "0"},
                         {R"(ins("xaxaxaxaxaxaxaxab","xab",1))", "15"},
                         {R"(ins("banana","an",32767))", "0"},
                         // Words longer than eight characters.
                         {R"(wrd("abcdefghij klmnopqrstu v", 2))", "klmnopqrstu"},
                         {R"(wrd("abcdefghij klmnopqrstu v", 3))", "v"},
                         {R"(wrd("            x", 1))", "x"},
                         {R"(rsp("                  "))", ""},
                     });
}

TEST(Functions, ArgumentErrors) {
  ExprRig rig;
  for (std::string_view bad : {"abs()", "abs(1", "abs(1,2)", "dec(1)", "dec(1,)", "ins(1,2)",
                               "wrd(\"a\",)", "swp(\"a\",)"}) {
    const uint32_t before = rig.in.expr.reports;
    EXPECT_EQ(rig.eval(bad), "<none>") << bad;
    EXPECT_GT(rig.in.expr.reports, before) << bad;
  }
}

TEST(Functions, LastAnswerForms) {
  ExprRig rig;
  std::strcpy(reinterpret_cast<char*>(rig.in.answer()), "banana split");
  expect_values(rig, {{R"(swp("a-"))", "b-n-n- split"},
                      {R"(ins("s"))", "8"},
                      {R"(ins("nx"))", "3"},
                      {R"(ins("q"))", "0"},
                      {"%b(1,3)", "ban"},
                      {"%B(8)", "s"}});
}

TEST(Functions, RandomSequenceIsRepeatable) {
  ExprRig rig;
  EXPECT_EQ(rig.eval("rnd(-1)"), "0.51387066");
  EXPECT_EQ(rig.eval("rnd(0)"), "0.52058476");
  const std::string third = rig.eval("rnd(-2)");
  EXPECT_EQ(rig.eval("rnd(-1)"), "0.51387066");
  EXPECT_EQ(rig.eval("rnd(0)"), "0.52058476");
  EXPECT_EQ(rig.eval("rnd(-2)"), third);
  for (int i = 0; i < 200; ++i) {
    const float v = std::stof(rig.eval("rnd(6)"));
    EXPECT_TRUE(v >= 0 && v <= 5 && v == int(v)) << v;
    const float u = std::stof(rig.eval("rnd(0)"));
    EXPECT_TRUE(u >= 0 && u < 1) << u;
  }
  // A shuffle keeps the characters.
  std::string s = rig.eval(R"(sfl("abcdefgh"))");
  std::sort(s.begin(), s.end());
  EXPECT_EQ(s, "abcdefgh");
  EXPECT_EQ(rig.eval(R"(sfl(""))"), "");
}

TEST(Functions, SeedIsTheLowWordOfTheTickCount) {
  ExprRig a, b;
  EXPECT_EQ(a.in.expr.seed, b.in.expr.seed);
  const uint32_t ticks = a.machine->bios_clock().read_ticks();  // the virtual clock has not moved
  EXPECT_EQ(a.in.expr.seed, uint32_t(int32_t(int16_t(ticks & 0xFFFF))));
}

TEST(Functions, MachineReadings) {
  ExprRig rig;
  expect_values(rig, {{"xcr(0)", "0"},
                      {"ycr(0)", "0"},
                      {"xpx(0)", "160"},
                      {"ypx(0)", "100"},
                      {"mod(0)", "0"},
                      {"tim(0)", "0"},
                      {"key(0)", "0"},
                      {"seg(1)", "256"}});
  rig.in.screen.cursor_col = 7;
  rig.in.graphics.pen_y = -3;
  rig.in.answers.answer_ticks = 182;
  expect_values(rig, {{"xcr(0)", "7"}, {"ypx(\"x\")", "-3"}, {"tim(0)", "10"}});

  // key: a waiting key is read; with a nonzero argument it stays waiting.
  rig.machine->keyboard().push(0x1E61);
  expect_values(rig, {{"key(1)", "97"}, {"key(0)", "97"}, {"key(0)", "0"}});

  // pek reads segment %a; inp and aux read the ports.
  rig.run({"C:%a=64"});
  rig.machine->memory().write8(0x40, 0x99, 0x5A);
  expect_values(rig, {{"pek(153)", "90"}});
  rig.machine->port_out(0x3F8, 'Q');
  expect_values(rig, {{"aux(0)", std::string_view("\0", 1)}});
  rig.machine->port_out(0x3FD, 1);
  expect_values(rig, {{"aux(0)", "Q"}, {"inp(1021)", "1"}});

  // mem: the largest of 47000, 46000, ... that the heap can give.
  const float free = std::stof(rig.eval("mem(0)"));
  EXPECT_GE(free, 1000);
  EXPECT_LE(free, 47000);
  EXPECT_EQ(int(free) % 1000, 0);

  const float month = std::stof(rig.eval("clk(2)"));
  EXPECT_TRUE(month >= 1 && month <= 12);
  EXPECT_EQ(rig.eval("clk(9)"), "0");
  const float seconds = std::stof(rig.eval("clk(0)"));
  EXPECT_NEAR(seconds, 786520 / 18.2, 1);  // the virtual clock starts at noon
}

TEST(Functions, FileSizes) {
  ExprRig rig;
  const char* name = "exprsize.tmp";
  std::FILE* f = std::fopen(name, "wb");
  ASSERT_TRUE(f);
  std::fputs("12345", f);
  std::fclose(f);
  EXPECT_EQ(rig.eval(R"(fiz("exprsize.tmp"))"), "5");
  EXPECT_EQ(rig.eval(R"(fiz("EXPRSIZE.TMP"))"), "5");
  // A long name is cut to 8.3 first, as DOS cut it.
  EXPECT_EQ(rig.eval(R"(fiz("exprsizes.tmpfile"))"), "5");
  EXPECT_EQ(rig.eval(R"(fiz("nosuchfi.tmp"))"), "-1");
  EXPECT_EQ(rig.eval(R"(fiz("a|b.tmp"))"), "-1");
}

TEST(Functions, TextResultsThatDoNotFitReport) {
  ExprRig rig;
  rig.run({"D:s$(3000)", "C:s$=spc(2990)"});
  // A join needs its length and 10 bytes of the pool's 6000; then nothing more fits.
  EXPECT_EQ(rig.eval("len(s$!!s$)"), "5980");
  EXPECT_EQ(rig.in.expr.reports, 0u);
  EXPECT_EQ(rig.eval("cap(s$!!s$)"), "<none>");
  EXPECT_EQ(rig.in.expr.reports, 1u);
  EXPECT_EQ(rig.eval("len(s$!!s$!!s$)"), "<none>");
  EXPECT_EQ(rig.eval("len(spc(6001))"), "<none>");
  EXPECT_EQ(rig.eval("len(spc(5999))"), "5999");
}

TEST(VariableStore, NamesAndTokens) {
  ExprRig rig;
  rig.in.options.silent_errors = false;
  rig.run({"C:ab=1", "C:abc=2", "C:x=3", "C:ABC=abc+1"});
  // The first run of a line creates: no token yet. The last line found abc twice.
  EXPECT_EQ(rig.program_text(), "C:ab=1\r\nC:abc=2\r\nC:x=3\r\nC:\xFA\x23\xFB=\xFA\x23\xFB+1\r\n");
  rig.run({"C:ab=1", "C:abc=2", "C:x=3"});
  EXPECT_EQ(rig.program_text(), "C:\xFA\x22=1\r\nC:\xFA\x23\xFB=2\r\nC:x=3\r\n");
  // And the tokens read back.
  rig.run({"C:ab=ab+10;abc=abc*2;x=x+x"});
  rig.run({"C:ab=ab+10;abc=abc*2;x=x+x"});
  expect_values(rig, {{"ab", "21"}, {"abc", "8"}, {"x", "12"}, {"AbC", "8"}});
}

// A text given to a string variable: its characters up to a NUL, at most the bound, then a
// NUL; the bytes behind it stay. Every length and NUL place up to past two words of eight.
TEST(VariableStore, StringAssignmentsStopAtTheBoundAndAtANul) {
  ExprRig rig;
  const std::string letters = "abcdefghijklmnopqrst";
  for (const std::size_t bound : {1u, 7u, 8u, 9u, 16u, 17u, 24u}) {
    for (std::size_t length = 0; length <= letters.size(); ++length) {
      for (const std::size_t nul :
           {length, std::size_t(0), std::size_t(3), std::size_t(8), length > 0 ? length - 1 : 0}) {
        if (nul > length) continue;
        // The value: the letters with a NUL at `nul` in place of one (none at `length`).
        std::string value = "\"" + letters.substr(0, nul) + "\"";
        if (nul < length)
          value += "!!chr(0)!!\"" + letters.substr(nul + 1, length - nul - 1) + "\"";
        SCOPED_TRACE(std::to_string(bound) + ": " + value);
        rig.run({"D:s$(" + std::to_string(bound) + ")", "C:s$=\"" + std::string(bound, 'z') + "\"",
                 "C:s$=" + value});
        const std::size_t kept = std::min(bound, nul);
        std::string expected = std::string(bound, 'z') + '\0';
        expected.replace(0, kept, letters.substr(0, kept));
        expected[kept] = '\0';
        const uint16_t at = uint16_t(std::stoi(rig.eval("off(s$)")));
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(rig.in.ds() + at), bound + 1),
                  expected);
        EXPECT_EQ(rig.in.expr.text_length, int16_t(kept));
      }
    }
  }
}

// A copy a byte at a time from the first on, as the texts are copied: a move where the
// source lies after the destination or apart from it, a repeated pattern otherwise.
TEST(VariableStore, ForwardCopiesAtEveryLengthAndOverlap) {
  for (std::size_t count = 0; count <= 20; ++count) {
    for (int shift = -9; shift <= 9; ++shift) {
      SCOPED_TRACE(std::to_string(count) + " bytes, destination " + std::to_string(shift));
      uint8_t buffer[64], expected[64];
      for (std::size_t i = 0; i < sizeof buffer; ++i) buffer[i] = expected[i] = uint8_t('A' + i);
      const std::size_t from = 20, to = std::size_t(20 + shift);
      for (std::size_t i = 0; i < count; ++i) expected[to + i] = expected[from + i];
      detail::forward_copy(buffer + to, buffer + from, count);
      EXPECT_EQ(std::memcmp(buffer, expected, sizeof buffer), 0);
    }
  }
}

TEST(VariableStore, NameLengthsAndDollar) {
  ExprRig rig;
  rig.run({"C:abcdefgh=5", "C:abcdef$=6", "C:abcde$=7", "C:a$=a$"});
  // "abcdefgh" is abcdef followed by gh: the statement ends after abcdef.
  rig.set_line("abcdefgh");
  ASSERT_TRUE(lookup_variable(rig.in, true));
  EXPECT_EQ(rig.in.cursor, 6);
  EXPECT_EQ(pop_number(rig.in), 0.0f);
  expect_values(rig, {{"abcdef", "0"}, {"abcde$", "7"}, {"a$", "0"}});
  EXPECT_TRUE(rig.in.error) << "abcdef$=6 reads abcdef, then $ is no \"=\"";
}

TEST(VariableStore, TextsReadAsNumbers) {
  ExprRig rig;
  const struct {
    std::string_view text;
    std::string_view value;
    bool error;
  } cases[] = {
      {"abc12", "12", false},
      {"x-5", "-5", false},
      {" 3.5e2 kg", "350", false},
      {"+7", "7", false},
      {"abc", "0", true},
      {"", "0", true},
      {"1,000", "1", false},
      {"-", "0", false},
      {"-inf", "0", false},
      {"0x1A", "0", false},
      {"12345678901234567890123", "1.2345679e+017", false},
      {".5.5", "0.5", false},
  };
  for (const auto& c : cases) {
    rig.in.error = false;
    std::string line = "flo(\"";
    line.append(c.text).append("\")");
    EXPECT_EQ(rig.eval(line), c.value) << c.text;
    EXPECT_EQ(rig.in.error, c.error) << c.text;
  }
}

TEST(VariableStore, Substrings) {
  ExprRig rig;
  rig.run({"D:s$(10)", "C:s$=\"abc\""});
  expect_values(rig, {{"s$(2)", "b"},
                      {"s$(2,5)", "bc"},
                      {"s$(0)", "a"},
                      {"s$(20,1)", ""},
                      {"s$(2,-3)", ""},
                      {"s$ (3)", "c"},
                      {"s$", "abc"}});
  // With blank extension, as while C: reads its target.
  rig.in.expr.blank_extension = true;
  rig.run({"C:s$=\"ab\""});
  rig.in.expr.blank_extension = true;
  EXPECT_EQ(rig.eval("s$(5,3)"), "   ");
  EXPECT_EQ(rig.eval("s$ !! \"|\""), "ab     |");
  rig.in.expr.blank_extension = true;
  EXPECT_EQ(rig.eval("s$(9,5)"), "  ");
  rig.in.expr.blank_extension = false;
  EXPECT_EQ(rig.eval("len(s$)"), "10");
}

TEST(VariableStore, ArrayElements) {
  ExprRig rig;
  rig.run({"D:a(10)", "C:a(0)=1;a(10)=2;a(3)=3;a(2)=4"});
  expect_values(rig, {{"a(0)", "1"},
                      {"a(10)", "2"},
                      {"a(3,1)", "3"},
                      {"a(2.9)", "4"},
                      {"a", "1"},
                      {"a(1)+a(4)", "0"}});
  for (std::string_view bad : {"a(11)", "a(-1)", "a(3,2)", "a(3,0)"}) {
    const uint32_t before = rig.in.expr.reports;
    EXPECT_EQ(rig.eval(bad), "<none>") << bad;
    EXPECT_EQ(rig.in.expr.reports, before + 1) << bad;
  }
  // A subscript that is not closed, or has no expression, reports and leaves the whole
  // variable (element 0).
  uint32_t before = rig.in.expr.reports;
  EXPECT_EQ(rig.eval("a(1"), "1");
  EXPECT_EQ(rig.eval("a("), "1");
  EXPECT_EQ(rig.in.expr.reports, before + 2);
}

TEST(VariableStore, TableLimits) {
  ExprRig rig;
  rig.run({"C:aa=1"});
  rig.run({"C:aa=aa+1"});  // creates the token on the next run
  // 277 user variables fill the table (with %b and %a, 279 entries).
  for (int i = 1; i < 277; ++i) {
    rig.set_line("v" + std::to_string(i));
    ASSERT_TRUE(lookup_variable(rig.in, true)) << i;
  }
  EXPECT_EQ(rig.in.expr.reports, 0u);
  rig.set_line("v1");
  EXPECT_FALSE(lookup_variable(rig.in, true));  // full: even existing names are refused
  EXPECT_EQ(rig.in.expr.reports, 1u);
  rig.set_line("%a");
  EXPECT_TRUE(lookup_variable(rig.in, true));
  rig.set_line("\xFA\x22");  // the token of aa still reads
  EXPECT_TRUE(lookup_variable(rig.in, true));
  EXPECT_EQ(pop_number(rig.in), 2.0f);
  EXPECT_EQ(rig.eval("aa"), "<none>");
  // A token naming no variable is no variable.
  clear_variables(rig.in);
  rig.set_line("\xFA\x22");
  EXPECT_FALSE(lookup_variable(rig.in, true));
  rig.set_line("aa");
  EXPECT_TRUE(lookup_variable(rig.in, true));
}

TEST(VariableStore, NumberPoolLimits) {
  ExprRig rig;
  // 277 user variables take value slots 1 to 277; the temporaries then begin at slot 288,
  // and slot 309 is the last usable one.
  for (int i = 0; i < 277; ++i) {
    rig.set_line("n" + std::to_string(i));
    ASSERT_TRUE(lookup_variable(rig.in, true)) << i;
  }
  EXPECT_EQ(rig.in.expr.next_value, 278);
  EXPECT_EQ(rig.eval("1+1+1+1+1+1+1+1+1+1+1"), "11");  // 21 temporaries
  EXPECT_EQ(rig.in.expr.reports, 0u);
  // The 22nd and 23rd go to the last slot, each reported; the value is still made.
  EXPECT_EQ(rig.eval("1+1+1+1+1+1+1+1+1+1+1+1"), "12");
  EXPECT_EQ(rig.in.expr.reports, 2u);
}

TEST(VariableStore, OperandStackDepthIsKept) {
  ExprRig rig;
  std::string deep = "1";
  for (int i = 0; i < 19; ++i) deep = "1+(" + deep + ")";
  EXPECT_EQ(rig.eval(deep), "20");
  EXPECT_EQ(rig.in.expr.reports, 0u);
  deep = "1+(" + deep + ")";
  deep = "1+(" + deep + ")";
  EXPECT_EQ(rig.eval(deep), "<none>");
  EXPECT_GT(rig.in.expr.reports, 0u);
  EXPECT_EQ(operand_depth(rig.in), 0);
}

TEST(VariableStore, ClearVariablesKeepsTheReservedOnes) {
  ExprRig rig;
  std::strcpy(reinterpret_cast<char*>(rig.in.answer()), "hello");
  rig.run({"C:%a=3;q=4", "D:s$(20);arr(5)", "C:s$=\"x\""});
  const uint32_t free_before = rig.machine->dos_memory().heap().total_free();
  clear_variables(rig.in);
  EXPECT_GT(rig.machine->dos_memory().heap().total_free(), free_before);
  expect_values(rig, {{"%a", "3"}, {"%b", "hello"}, {"q", "0"}, {"s$", "0"}});
}

TEST(Compute, Assignments) {
  ExprRig rig;
  rig.run({"C:a=1;b=a+1;c$=b", "D:s$(5);t$(10);arr(3)", "C:s$=\"abcdefgh\"", "C:t$=1/3",
           "C:arr(2)=7; arr=5", "C:a=5 b=6", "C:%a=2"});
  expect_values(rig, {{"c$", "2"},
                      {"s$", "abcde"},
                      {"t$", "0.33333334"},
                      {"arr(2)", "7"},
                      {"arr(0)", "5"},
                      {"a", "5"},
                      {"b", "2"},
                      {"%a", "2"}});
  EXPECT_EQ(rig.in.expr.text_length, 10);
  rig.run({"C:s$=1/3"});
  expect_values(rig, {{"s$", "0.333"}, {"%len", "5"}});
}

TEST(Compute, SubstringAssignments) {
  ExprRig rig;
  rig.run({"D:s$(10)", "C:s$=\"abc\"", "C:s$(2,1)=\"xyz\""});
  expect_values(rig, {{"s$", "axc"}, {"%len", "1"}});
  rig.run({"C:s$=\"abc\"", "C:s$(6,2)=\"z\""});
  expect_values(rig, {{"s$ !! \"|\"", "abc  z |"}, {"len(s$)", "7"}, {"%len", "2"}});
  // Forward copies from the same text.
  rig.run({"C:s$=\"abcdef\"", "C:s$(2,5)=s$"});
  expect_values(rig, {{"s$", "aaaaaa"}});
  rig.run({"C:s$=\"abcdef\"", "C:s$=s$(3)!!s$"});
  expect_values(rig, {{"s$", "cabcdef"}});
  rig.run({"C:s$=\"abcdef\"", "C:s$=s$(2,9)"});
  expect_values(rig, {{"s$", "bcdef"}});
  rig.run({"C:s$=\"abcdef\"", "C:s$(1,4)=s$(3,4)"});
  expect_values(rig, {{"s$", "cdefef"}});
  rig.run({"C:s$=\"abcdef\"", "C:s$(1,5)=s$(5,2)"});
  expect_values(rig, {{"s$", "ef   f"}});
  rig.run({"C:s$=\"abcdef\"", "C:s$=s$(3,4)"});
  expect_values(rig, {{"s$", "cdef"}, {"%len", "4"}});
  // %b is a string variable of 256 characters.
  rig.run({"C:%b=\"answer\"", "C:%b(1,1)=\"A\""});
  expect_values(rig, {{"%b", "Answer"}});
  // A scalar target takes a subscript as an array of one element.
  rig.run({"C:q(0)=4"});
  expect_values(rig, {{"q", "4"}});
}

TEST(Compute, Failures) {
  ExprRig rig;
  rig.in.options.silent_errors = false;
  rig.run({"C:a=1;b=2", "C:a=3;=4;b=5", "T:next"});
  EXPECT_EQ(rig.row(1), "variable error  in following line:");
  EXPECT_EQ(rig.eval("a*10+b"), "32");

  ExprRig second;
  second.in.options.silent_errors = false;
  second.run({"C:a=1", "C:a 5", "C:a=", "C:a=(2", "D:arr(2)", "C:arr(3)=9;a=7", "C:a=\"x"});
  // The key script is empty: the run ends at the first stop prompt.
  EXPECT_EQ(second.row(1), "syntax error  in following line:");
  EXPECT_EQ(second.eval("a"), "1");

  ExprRig silent;  // silent errors: each statement still ends, the targets unchanged
  silent.run({"C:a=1;b=2", "C:a 5", "C:a=", "C:a=(2", "D:arr(2)", "C:arr(3)=9;a=7", "C:b=\"x",
              "C:b=1+abs(", "C:b=arr(5)"});
  EXPECT_EQ(silent.eval("a*10+b"), "12");
}

TEST(Dimension, SizesAndKinds) {
  ExprRig rig;
  rig.run({"C:x=7", "D:x(5)", "D:a(3),b$(20);c(2)", "D:d(3)e(4)", "D:big(9800)",
           "C:b$=\"hi\";c(2)=1;e(4)=2"});
  EXPECT_EQ(rig.in.expr.reports, 0u);
  expect_values(rig, {{"x(0)", "0"}, {"x(5)", "0"}, {"b$", "hi"}, {"c(2)", "1"}, {"e(4)", "2"}});
  const uint32_t reports = rig.in.expr.reports;
  rig.run({"D:big(1)", "D:y(9801)"});
  rig.run({"D:y(-1)"});
  rig.run({"D:s$(39201)"});
  EXPECT_EQ(rig.in.expr.reports, reports);  // D: reports its own errors
  EXPECT_TRUE(rig.in.error);
  rig.in.error = false;
  rig.run({"D:s$(39200)"});  // passes the size check; the heap may refuse it
  rig.run({"D:s$(30000)"});
  EXPECT_FALSE(rig.in.error);
  expect_values(rig, {{"y", "0"}, {"y(0)", "0"}});
}

TEST(Dimension, ParagraphAlignedTexts) {
  ExprRig rig;
  rig.run({"DX:s$(100)", "D:t$(3)", "C:s$=\"x\""});
  EXPECT_EQ(std::stoi(rig.eval("off(s$)")) % 16, 0);
  EXPECT_EQ(rig.eval("seg(s$)"), "256");
  EXPECT_EQ(rig.eval("s$"), "x");
}

TEST(Dimension, FailuresLeaveAUsableVariable) {
  ExprRig rig;
  rig.run({"D:a(5)", "C:a(5)=3", "D:a", "C:a=4", "D:b$(5)", "D:b$(40000)", "C:b$=8", "D:%a(3)",
           "D:%b(3)", "D:c(9000)", "D:d(9000)", "C:d=6"});
  expect_values(rig, {{"a", "4"}, {"b$", "8"}, {"c(9000)", "0"}, {"d", "6"}});
  EXPECT_EQ(rig.eval("%b"), "");
  rig.run({"C:%b=\"ok\""});
  EXPECT_EQ(rig.eval("%b"), "ok");
}

TEST(Execute, RunsTheTextAsALine) {
  ExprRig rig;
  rig.in.options.silent_errors = false;
  rig.run({"D:s$(20)", "C:s$=\"T:hello\"", "X:s$", "X:\"*here T:label\"", "X:\"C:\"!!\"q=5\"",
           "X:\"T:\" !! q*2", "T:end"});
  EXPECT_EQ(rig.row(0), "hello");
  EXPECT_EQ(rig.row(1), "label");
  EXPECT_EQ(rig.row(2), "10");
  EXPECT_EQ(rig.row(3), "end");
  // No name in the executed text becomes a token.
  rig.run({"C:qq=1", "X:\"C:qq=qq+1\"", "X:\"C:qq=qq+1\""});
  EXPECT_EQ(rig.program_text().find('\xFA'), std::string::npos);
  EXPECT_EQ(rig.eval("qq"), "3");
}

TEST(Execute, LongTextsAreCut) {
  ExprRig rig;
  rig.run({"D:s$(300)", "C:s$=\"T:\"!!spc(250)!!\"abcdefgh\"", "X:s$"});
  EXPECT_EQ(rig.row(6), "          abcd");  // 254 characters typed: 250 blanks and abcd
}

// Heap allocations made while a counting loop of `passes` passes runs, from its first line
// to its end (the program text is in place before counting starts).
uint64_t allocations_of_counting_loop(int passes) {
  ExprRig rig;
  rig.set_program("C:i=0\r\n*l C:i=i+1\r\nJ(i<" + std::to_string(passes) + "):l\r\n");
  rig.in.end_of_program = false;
  const uint64_t before = test::allocation_count();
  try {
    dispatch_loop(rig.in);
  } catch (const RunEnded&) {
  }
  const uint64_t made = test::allocation_count() - before;
  EXPECT_EQ(rig.eval("i"), std::to_string(passes));
  EXPECT_EQ(rig.in.expr.reports, 0u);
  return made;
}

TEST(Performance, TheCountingLoopAllocatesNothingPerPass) {
  const uint64_t before = test::allocation_count();
  int* volatile probe = new int(1);  // volatile: the pair may not be optimised away
  delete probe;
  ASSERT_EQ(test::allocation_count(), before + 1) << "the counting operator new is not in use";
  // Each line gets its decoded form on its first run; after that the loop allocates nothing.
  const uint64_t first_pass = allocations_of_counting_loop(1);
  EXPECT_EQ(allocations_of_counting_loop(20000), first_pass);
}

}  // namespace
}  // namespace qz

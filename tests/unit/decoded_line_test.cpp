// Lines run from their decoded form must do exactly what the general path does with them,
// also when what the decoded form relied on changes between two runs of the line: each
// program runs both ways and must leave the same screen, the same data segment (operand
// records, temporaries, the LineBuffer), the same line state and the same virtual time,
// both at its end and when its statement budget ends it after each of its first
// statements (so in the middle of lines run back to back).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "expr/variable_store.h"
#include "test_support.h"

namespace qz {
namespace {

using test::join;

struct Result {
  std::string screen;
  uint64_t micros = 0;
  std::vector<uint8_t> data;  // the data segment
  // The line state a statement may read next.
  uint16_t cursor = 0, current = 0, next = 0, high_water = 0, temp = 0, depth = 0;
  std::string label;
  bool error = false, condition = false, continuation = false;
};

Result outcome(test::Rig& rig) {
  Result r;
  r.screen = test::screen(rig);
  r.micros = rig.machine->clock().now_micros();
  const uint8_t* ds = rig.machine->dos_memory().ds();
  r.data.assign(ds, ds + 0x10000);
  const Interpreter& in = rig.in;
  r.cursor = in.cursor;
  r.current = in.current_offset;
  r.next = in.next_offset;
  r.high_water = in.high_water;
  r.temp = in.expr.next_temp;
  r.depth = in.expr.depth;
  r.label = reinterpret_cast<const char*>(in.label_name.data());
  r.error = in.error;
  r.condition = in.condition;
  r.continuation = in.continuation;
  return r;
}

void expect_same(const Result& decoded, const Result& general) {
  EXPECT_EQ(decoded.screen, general.screen);
  EXPECT_EQ(decoded.micros, general.micros);
  EXPECT_EQ(decoded.cursor, general.cursor);
  EXPECT_EQ(decoded.current, general.current);
  EXPECT_EQ(decoded.next, general.next);
  EXPECT_EQ(decoded.high_water, general.high_water);
  EXPECT_EQ(decoded.temp, general.temp);
  EXPECT_EQ(decoded.depth, general.depth);
  EXPECT_EQ(decoded.label, general.label);
  EXPECT_EQ(decoded.error, general.error);
  EXPECT_EQ(decoded.condition, general.condition);
  EXPECT_EQ(decoded.continuation, general.continuation);
  ASSERT_EQ(decoded.data.size(), general.data.size());
  for (std::size_t i = 0; i < decoded.data.size(); ++i) {
    if (decoded.data[i] != general.data[i]) {
      ADD_FAILURE() << "data segment differs first at offset " << i << ": " << int(decoded.data[i])
                    << " decoded, " << int(general.data[i]) << " general";
      break;
    }
  }
}

// A run to the end, or (budget not 0) ended by the statement budget after that many
// statements.
Result run_with(const std::string& program, const std::string& keys, bool decoded,
                uint64_t budget = 0) {
  test::Rig rig(program, keys);
  rig.in.decoded_lines = decoded;
  if (budget == 0) {
    test::run(rig);
  } else {
    rig.in.run.statement_budget = budget;
    try {
      dispatch_loop(rig.in);
    } catch (const RunEnded&) {
    }
  }
  return outcome(rig);
}

// Runs the program both ways to its end, and ended after each of its first `budgets`
// statements.
void check_both_ways(const std::string& program, const std::string& keys, uint64_t budgets = 40) {
  expect_same(run_with(program, keys, true), run_with(program, keys, false));
  for (uint64_t b = 1; b <= budgets && !::testing::Test::HasFailure(); ++b) {
    SCOPED_TRACE("ended after " + std::to_string(b) + " statements");
    expect_same(run_with(program, keys, true, b), run_with(program, keys, false, b));
  }
}

struct Case {
  const char* name;
  std::string program;
  std::string expected;  // the screen
  std::string keys = "";
};

std::vector<Case> cases() {
  return {
      {"counting loop with a label and conditions",
       join({"C:i=0", "*top C:i=i+1", "C(i=3):n=i*2", "J(i<5):top", "T:#i/#n"}), "5/6"},
      {"a name that does not exist when the line is first decoded",
       join({"*a C:x=y+1", "C(k=1):y=10", "C:k=k+1", "J(k<3):a", "T:#x/#y"}), "11/10"},
      {"names that become tokens after the first run",
       join({"*again C:count=count+1", "C:total=total+count", "J(count<4):again",
             "T:#count/#total"}),
       "4/10"},
      {"a scalar that becomes an array between two runs",
       join({"*a C:v=v+1", "D(k=1):v(3)", "C:k=k+1", "J(k<3):a", "T:#v/#k"}), "1/3"},
      {"division by zero sets the error flag and gives 0",
       join({"C:z=5", "C:z=1/0", "T:#z", "Te:error", "C(1/0):w=7", "T:#w"}), "0|error|0"},
      {"operators and literals",
       join({"C:a=7", "C:b=a/2", "C:c=b*b", "C:d=c>b", "C:e=c<=b", "C:f=12345678901", "C:g=a-10",
             "C:h=a<>7", "T:#b/#c/#d/#e/#f/#g/#h"}),
       "3.5/12.25/1/0/1.2345679e+010/-3/0"},
      {"labels forgotten between two runs of a jump",
       join({"*l C:k=k+1", "P(k>1):w", "J(k<3):l", "T:#k"}),
       "This label is not found: l|Press Ctrl-C to stop program,|"
       "or press any other key to go on.|2",
       " "},
      {"a jump whose label table was emptied and filled again to the same size",
       join({"*l C:k=k+1", "J(k<>2):l", "P(k=2):w", "*m C:j=j+1", "J(k=2):#0", "T:#k"}),
       "This label is not found: l|Press Ctrl-C to stop program,|"
       "or press any other key to go on.|3",
       " "},
      {"a forward jump searches for its label",
       join({"*s C:k=k+1", "J(k<3):ahead", "T:never", "*ahead T:ahead #k", "J(k<3):s"}),
       "ahead 1|ahead 2|never|ahead 3"},
      {"anonymous labels", join({"* C:i=i+1", "J(i<4):*", "T:#i"}), "4"},
      {"a wait for M: skips decoded lines", join({"C:i=1", "J:@m", "C:i=99", "M:x", "T:#i"}), "1"},
      // Offsets: "C:i=1" 0, "J:#24" 7, "C:i=i+10" 14, "C:i=i+100" 24.
      {"an offset search passes over decoded lines and ends at its offset",
       join({"C:i=1", "J:#24", "C:i=i+10", "C:i=i+100", "T:#i"}), "101"},
      // Offsets: "C:i=i+1" 0, "J(i=2):#44" 9, "*a C:j=j+1" 21, "J(i<3):#0" 33, "T:#i/#j" 44.
      {"an offset search passes over a label line passed before",
       join({"C:i=i+1", "J(i=2):#44", "*a C:j=j+1", "J(i<3):#0", "T:#i/#j"}), "2/1"},
      {"several assignments and modifiers take the general path",
       join({"C:i=1;j=2", "Cy:k=5", "C:i=i+1", "T:#i/#j/#k"}), "2/2/0"},
      {"a line of more than 40 characters",
       join({"*l C:longnm=longnm+1                                  ", "J(longnm<3):l",
             "T:#longnm"}),
       "3"},
      {"a shorter line after a longer one leaves its tail in the LineBuffer",
       join({"C:i=0", "*l C:abcdef=abcdef+1                            ", "C:i=i+1", "J(i<3):l",
             "T:#i/#abcdef"}),
       "3/3"},
      {"the end of the text after a decoded line that leaves text at the cursor",
       join({"C:x=0", "U:sub", "T:back", "E:", "*done T:done #x", "*sub C:x=x+1 done"}), "back"},
      {"a blank between a condition and its colon",
       join({"C:i=0", "*l C:i=i+1", "J(i<3) :l", "T:#i"}),
       "op code error  in following line:|J(i<3) :l|Press Ctrl-C to stop program,|"
       "or press any other key to go on.|1",
       " "},
      {"X: builds a line between decoded lines",
       join({"*l C:i=i+1", "X:\"C:j=j+\"!!i", "J(i<4):l", "T:#i/#j"}), "4/10"},
      {"a label search passes over decoded lines",
       join({"C:i=1", "*a C:i=i+1", "J(i<3):a", "J:b", "C:i=99", "*b C:i=i+10", "T:#i"}), "13"},
      // Each shape of expression a decoded line runs (a variable or a number, alone or with
      // each operator and either kind of operand on either side), as a value and as a
      // condition that holds and one that does not.
      {"every shape of value and condition",
       join({"C:a=3",
             "C:b=5",
             "*l C:n=n+1",
             "C:c=a",
             "C:d=7",
             "C:e=a-n",
             "C:f=10-n",
             "C:g=a*b",
             "C:h=2*3",
             "C:y=b/a",
             "C:o=a&n",
             "C:m=0!n",
             "C:j=n-2>0",
             "C(n=2):p=p+1",
             "C(n<>2):q=q+1",
             "C(n>2):r=r+1",
             "C(n<=2):s=s+1",
             "C(n>=2):t=t+1",
             "C(2<n):u=u+1",
             "C(a<b):v=v+b",
             "C(n):w=w+n",
             "C(0):z=z+1",
             "C(7):z=z+2",
             "C(a*0):z=z+4",
             "C(n/0):z=z+8",
             "J(n>=4):out",
             "J(n<=3):l",
             "*out J(b<a):l",
             "J(2>1):end",
             "C:z=99",
             "*end T:#c#d#e#f#g#h#y#o#m#j/#p#q#r#s#t#u#v#w#z"}),
       "37-161561.6666666111/13223220108"},
      // C: statements compiled after their first run: text work, each function and
      // operator compiled, several assignments, names that become tokens.
      {"text work compiled after the first run",
       join({"D:s$(80),t$(80),w$(20)", "*l C:i=i+1", "C:s$=\"item \"!!i!!\" of the list\"",
             "C:t$=cap(s$)", "C:w$=wrd(t$,3)", "C:t$=rsp(t$)", "C:n=n+ins(t$,\"OF\",1)+len(w$)",
             "J(i<4):l", "T:#n/#t$/#w$/#(%len)"}),
       "32/ITEM4OFTHELIST/OF/14"},
      {"every compiled shape",
       join({"D:a$(30),b$(30),c$(9)", "C:x=2.5", "*l C:k=k+1",
             "C:a$=lwr(\"AbC \")!!tsp(\"d  \")!!str(k*2)!!chr(65+k)",
             "C:b$=  a$ !! (\"-\"!!x) ;c$=a$;p=asc(c$)+abs(-k)+int(x)+fix(-x)+flo(k/4)",
             "C:q=sgn(k-2)+sqr(16)+(a$<\"abd\")+(c$=a$)+^k+~0-(k)+len(a$)*2/3",
             "C:r=rnd(0)+rnd(10)+ins(\"c\")+ins(a$ ,  \"2\" , 2)+k%3+(k&1)+(k!0)+(k<>2)",
             "C:m=a$;y=b$>=\"x\";z=1e3+.5e-1+12345678901234567", "C:e$=k", "J(k<3):l",
             "T:#a$/#b$/#c$/#p/#q/#r/#m/#y/#z/#(%len)"}),
       "abc d6D/abc d6D-2.5/abc d6D/100.75/9.666|666/4.1023893/6/0/1.2345678e+016/7"},
      // A function of one text on a variable alone, the variable a number, then a text.
      {"functions of one text on a variable that changes its kind",
       join({"D:t$(90)", "*l C:k=k+1",
             "C:t$=t$!!str(v$)!!len(v$)!!cap(v$)!!asc(v$)!!rsp(v$)!!tsp(v$)!!lwr(v$)!!\"|\"",
             "D(k=1):v$(9)", "C(k=1):v$=\" aB c  \"", "J(k<3):l", "T:#t$/#(%len)"}),
       "01048000| aB c  7 AB C  32aBc aB c ab c| | aB c  7 AB C  32aBc aB c ab c  |/75"},
      // The error flag holds until A: clears it.
      {"operators of numbers in compiled statements, a quotient by zero among them",
       join({"*l C:k=k+1", "A:", "C:q=abs(k)/(k-2)+k%0-k*k&1!0;r=int(k*3/2)-k%2+(k-1)*2",
             "Te:error #q #r", "T:#q #r", "J(k<4):l"}),
       "a|10|b|error 15|15|c|17|d|112", "a{Enter}b{Enter}c{Enter}d{Enter}"},
      {"a name made after the line was compiled",
       join({"*l C:k=k+1", "C:t$=\"x\"!!v", "C(k=2):v=5", "J(k<3):l", "T:#t$"}), "5"},
      // A compiled line without literals leaves the LineBuffer to the chain; the shorter
      // line after it hands over to the general path, which reads its own text there.
      {"a shorter line handing over after a compiled line without literals",
       join({"*l C:k=k+1", "C:total=total+k*2+abs(k-3)+int(k/2)", "C:t=v+k", "C(k=2):v=5",
             "J(k<3):l", "T:#total/#t/#(%len)"}),
       "17/8/0"},
      {"a string target given a shorter text of its own under a compiled line",
       join({"D:t$(20)", "*l C:k=k+1", "C:t$=\"abcdefghij\"!!k", "D(k=2):t$(4)", "J(k<4):l",
             "T:#t$/#(%len)"}),
       "abcd/4"},
      {"a variable that becomes a string under a compiled line",
       join({"*l C:k=k+1", "C:t=v!!\"7\"", "D(k=2):v(20)", "C(k=2):v=\"12\"", "J(k<4):l", "T:#t"}),
       "127"},
      // The temporaries run out while variables are made: the compiled lines hand over to
      // the general path, which reports the error.
      {"number temporaries run out under a compiled line",
       join({"*l C:k=k+1", "X:\"C:v\"!!k!!\"=k\"", "C:q=1+2+3+4+5+6+7+8+9+10+11+12+13+14",
             "C:t$=str(k)!!\"-\"!!cap(\"ab\")", "Je:done", "J(k<300):l", "*done T:#k/#q/#t$"}),
       "rspace error  in following line:|C:q=1+2+3+4+5+6+7+8+9+10+11+12+13+14|"
       "Press Ctrl-C to stop program,|or press any other key to go on.|269/105/269",
       "{Enter}"},
      {"a text too long for the StringPool",
       join({"D:a$(3000),b$(3000)", "*l C:k=k+1", "C:a$=a$!!\"0123456789012345678901234567890\"",
             "C:b$=a$!!a$", "C:n=len(b$)", "Je:done", "J(k<120):l", "*done T:#k/#n"}),
       "sspace error  in following line:|C:\xFA#=\xFA\"!!\xFA\"|Press Ctrl-C to stop program,|"
       "or press any other key to go on.|97/3000",
       "{Enter}"},
      {"Ctrl-C typed during a loop of decoded jumps", join({"*l C:i=i+1", "J(i<100000):l", "T:#i"}),
       "", "{wait 2}{Ctrl-C}"},
  };
}

TEST(DecodedLines, RunAsTheGeneralPathRunsThem) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(run_with(c.program, c.keys, false).screen, c.expected);
    check_both_ways(c.program, c.keys);
  }
}

// A front end's poll between statements (the window's, the page's) keeps decoded lines
// running back to back: it is called at every statement (or every few, as asked), and a stop
// it finds ends the run with the state the general path leaves.
struct Poll {
  uint64_t calls = 0, stop_at = 0;
  static bool hook(void* self, Machine&) {
    auto* poll = static_cast<Poll*>(self);
    return ++poll->calls == poll->stop_at;
  }
  // A poll that asks for its next call sooner or later as it goes: 1, 4, 2, 1, 4, 2...
  static uint32_t next(void* self) {
    static constexpr uint32_t GAPS[] = {1, 4, 2};
    return GAPS[static_cast<Poll*>(self)->calls % 3];
  }
};

std::pair<Result, uint64_t> run_polled(const Case& c, bool decoded, uint32_t every,
                                       uint64_t stop_at, bool varied = false) {
  test::Rig rig(c.program, c.keys);
  rig.in.decoded_lines = decoded;
  Poll poll{0, stop_at};
  rig.in.run.statement_hook = Poll::hook;
  rig.in.run.statement_hook_context = &poll;
  rig.in.run.statement_hook_every = every;
  if (varied) rig.in.run.statement_hook_next = Poll::next;
  rig.in.run.statement_hook_only_polls = true;
  try {
    dispatch_loop(rig.in);
  } catch (const RunEnded&) {
  }
  return {outcome(rig), poll.calls};
}

TEST(DecodedLines, APollBetweenStatementsSeesEveryOne) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.name);
    for (uint32_t every : {1u, 3u}) {
      for (uint64_t stop_at :
           {uint64_t(0), uint64_t(1), uint64_t(2), uint64_t(3), uint64_t(7), uint64_t(20)}) {
        SCOPED_TRACE("polled every " + std::to_string(every) + " statements, stopped at poll " +
                     std::to_string(stop_at));
        const auto [decoded, decoded_calls] = run_polled(c, true, every, stop_at);
        const auto [general, general_calls] = run_polled(c, false, every, stop_at);
        EXPECT_EQ(decoded_calls, general_calls);
        expect_same(decoded, general);
        if (::testing::Test::HasFailure()) return;
      }
    }
  }
}

TEST(DecodedLines, APollThatChangesItsIntervalIsCalledWhenItAsks) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.name);
    for (uint64_t stop_at : {uint64_t(0), uint64_t(2), uint64_t(5)}) {
      SCOPED_TRACE("stopped at poll " + std::to_string(stop_at));
      const auto [decoded, decoded_calls] = run_polled(c, true, 3, stop_at, true);
      const auto [general, general_calls] = run_polled(c, false, 3, stop_at, true);
      EXPECT_EQ(decoded_calls, general_calls);
      expect_same(decoded, general);
      if (::testing::Test::HasFailure()) return;
    }
  }
}

TEST(DecodedLines, ALineChangedByTheProgramIsDecodedAgain) {
  // P x: turns "C:i=i+1" into "C:i=i+5" after the line has run (and been decoded) twice.
  test::Rig probe;
  const std::string seg = std::to_string(probe.in.main_segment);
  const std::string first = "C:%a=" + seg;
  const std::size_t at = first.size() + 2 + std::string("*l C:i=i+").size();
  const std::string program = join({first, "*l C:i=i+1", "C:k=k+1",
                                    "PX(k=2):" + std::to_string(at) + ",53", "J(k<4):l", "T:#i"});
  EXPECT_EQ(run_with(program, "", false).screen, "12");
  check_both_ways(program, "");
}

TEST(DecodedLines, AStatementChangedByTheProgramIsCompiledAgain) {
  // P x: turns the literal "ab" into "qb" after the line has run (and been compiled).
  test::Rig probe;
  const std::string seg = std::to_string(probe.in.main_segment);
  const std::string first = "C:%a=" + seg;
  const std::string dim = "D:t$(20)";
  const std::size_t at = first.size() + 2 + dim.size() + 2 + std::string("*l C:t$=cap(\"").size();
  const std::string program =
      join({first, dim, "*l C:t$=cap(\"ab\")!!k;u=len(t$)", "C:k=k+1",
            "PX(k=3):" + std::to_string(at) + ",113", "J(k<5):l", "T:#t$/#u"});
  EXPECT_EQ(run_with(program, "", false).screen, "QB4/3");
  check_both_ways(program, "");
}

TEST(DecodedLines, AVariableKeptOutsideTheNumberPool) {
  // q's value is made to live in the LineBuffer (P x: on its entry), where a fetch writes the
  // line over it and the assignment then writes into the line's text.
  const std::string prefix = join({"C:%a=" + std::to_string(DATA_SEG), "C:q=0"});
  test::Rig probe(prefix);
  test::run(probe);
  const uint16_t entry = probe.in.expr.one_letter['q' - 'a'];
  ASSERT_NE(entry, 0);
  const int data_field = probe.in.pools.variable_table + entry * VARIABLE_ENTRY_SIZE + 8;
  const int data = ds::LINE_BUFFER + 8;
  const std::string program =
      join({prefix, "PX:" + std::to_string(data_field) + "," + std::to_string(data & 0xFF),
            "PX:" + std::to_string(data_field + 1) + "," + std::to_string(data >> 8), "*l C:q=q+1",
            "C:k=k+1", "J(k<3):l", "T:#k"});
  EXPECT_EQ(run_with(program, "", false).screen, "3");
  check_both_ways(program, "");
}

TEST(DecodedLines, ATextStoredIntoTheLineBufferEndsACompiledStatement) {
  // q$'s text is made to lie in the LineBuffer (P x: on its entry) over the ";" of the line
  // that assigns it: the general path then reads the rest of the line as the value left it.
  const std::string prefix = join({"C:%a=" + std::to_string(DATA_SEG), "D:q$(10)"});
  test::Rig probe(prefix);
  test::run(probe);
  const int text_field = probe.in.pools.variable_table + 2 * VARIABLE_ENTRY_SIZE + 10;
  const int text = ds::LINE_BUFFER + 9;
  const std::string program =
      join({prefix, "PX:" + std::to_string(text_field) + "," + std::to_string(text & 0xFF),
            "PX:" + std::to_string(text_field + 1) + "," + std::to_string(text >> 8), "*l C:n=n+1",
            "C:q$=\"AB\";k=k+1", "J(n<4):l", "T:#k/#n"});
  EXPECT_EQ(run_with(program, "", false).screen, "0/4");
  check_both_ways(program, "");
}

TEST(DecodedLines, ATextStoredIntoTheVariableTableIsStoredByTheGeneralPath) {
  // q$'s text is made to lie over k's entry in the VariableTable from its kind on (P x: on
  // q$'s entry). Assigning q$ writes k's kind and value offset as they are until the fifth
  // pass, which makes k a text: decoded lines that use k run around the assignment, in a
  // chain that has checked them before.
  const std::string prefix = join({"C:%a=" + std::to_string(DATA_SEG), "D:q$(10)", "C:k=0"});
  test::Rig probe(prefix);
  test::run(probe);
  const uint16_t k = probe.in.expr.one_letter['k' - 'a'];
  ASSERT_NE(k, 0);
  const int text_field = probe.in.pools.variable_table + 2 * VARIABLE_ENTRY_SIZE + 10;
  const int text = probe.in.pools.variable_table + k * VARIABLE_ENTRY_SIZE + 7;
  const uint8_t* entry = probe.machine->dos_memory().ds() + text;
  ASSERT_EQ(entry[0], VAR_NUMBER);
  ASSERT_EQ(entry[3], 0);  // where the text's end lands
  const std::string program = join(
      {prefix, "PX:" + std::to_string(text_field) + "," + std::to_string(text & 0xFF),
       "PX:" + std::to_string(text_field + 1) + "," + std::to_string(text >> 8),
       "C:c=" + std::to_string(VAR_NUMBER), "*l C:n=n+1", "C:k=k+1",
       "C(n=5):c=" + std::to_string(VAR_STRING),
       "C:q$=chr(c)!!chr(" + std::to_string(entry[1]) + ")!!chr(" + std::to_string(entry[2]) + ")",
       "C:k=k+2", "J(n<8):l", "T:#n"});
  EXPECT_EQ(run_with(program, "", false).screen, "8");
  check_both_ways(program, "");
}

TEST(DecodedLines, ANameKeptInTheLineBufferIsReadFromItsOwnLine) {
  // q$'s text is made to lie in the LineBuffer (P x: on q$'s entry), where the line that reads
  // it has "k+len(q$)": each read sees its own line there, though the chain around it writes
  // the LineBuffer late (the longer line before it is written there first).
  const int text_field = test::Rig().in.pools.variable_table + 2 * VARIABLE_ENTRY_SIZE + 10;
  const int text = ds::LINE_BUFFER + 4;
  const std::string program =
      join({"C:%a=" + std::to_string(DATA_SEG), "D:q$(10)",
            "PX:" + std::to_string(text_field) + "," + std::to_string(text & 0xFF),
            "PX:" + std::to_string(text_field + 1) + "," + std::to_string(text >> 8),
            "*l C:n=n+1              ", "C:k=k+len(q$)", "J(n<5):l", "T:#k/#n"});
  EXPECT_EQ(run_with(program, "", false).screen, "45/5");
  check_both_ways(program, "");
}

// A writer that tells nobody: a byte written through the memory before a given statement, as
// the program's machine code or a file read into memory writes it, with nothing told to the
// interpreter's caches.
struct RawWrite {
  enum Where { Text, LabelTable, VariableTable };
  uint64_t before_statement;
  Where where;
  uint16_t offset;  // in the program text, the LabelTable or the VariableTable
  uint8_t byte;
  int next_byte = -1;  // written after it when not -1
  uint16_t segment = 0, base = 0;
  uint64_t statements = 0;
};

bool raw_write(void* context, Machine& m) {
  auto& w = *static_cast<RawWrite*>(context);
  if (++w.statements == w.before_statement) {
    m.memory().write8(w.segment, uint16_t(w.base + w.offset), w.byte);
    if (w.next_byte >= 0)
      m.memory().write8(w.segment, uint16_t(w.base + w.offset + 1), uint8_t(w.next_byte));
  }
  return false;
}

Result run_writing(const std::string& program, RawWrite write, bool decoded) {
  test::Rig rig(program);
  rig.in.decoded_lines = decoded;
  write.segment = write.where == RawWrite::Text ? rig.in.text_segment : DATA_SEG;
  write.base = write.where == RawWrite::Text         ? 0
               : write.where == RawWrite::LabelTable ? rig.in.pools.label_table
                                                     : rig.in.pools.variable_table;
  rig.in.run.statement_hook = raw_write;
  rig.in.run.statement_hook_context = &write;
  test::run(rig);
  return outcome(rig);
}

TEST(DecodedLines, AWriteThatTellsNobodyIsSeenByBothPaths) {
  struct WriteCase {
    const char* name;
    std::string program;
    RawWrite write;
    std::string expected;
  };
  const WriteCase cases[] = {
      // "C:i=i+1" becomes "C:i=i+5" after it ran twice.
      {"an operand of a decoded line",
       join({"*l C:i=i+1", "C:k=k+1", "J(k<4):l", "T:#i"}),
       {6, RawWrite::Text, 9, '5'},
       "12"},
      // The line end after "C:i=i+1" becomes a "0": the line grows to "C:i=i+10", its line
      // feed ends it and the empty line after it is skipped.
      {"the line end of a decoded line",
       join({"*l C:i=i+1", "", "C:k=k+1", "J(k<3):l", "T:#i"}),
       {3, RawWrite::Text, 10, '0'},
       "21"},
      // "J(k<3):l" becomes "J(k<3):m" after it jumped once.
      {"the label of a decoded jump",
       join({"*l C:k=k+1", "J(k<3):l", "T:#k", "*m T:m#k"}),
       {3, RawWrite::Text, 19, 'm'},
       "m2"},
      // The literal "ab" of a compiled line becomes "Xb" after the line ran three times.
      {"a literal of a compiled line",
       join({"D:t$(20)", "*l C:t$=\"ab\"!!k", "C:k=k+1", "J(k<4):l", "T:#t$"}),
       {9, RawWrite::Text, 19, 'X'},
       "Xb3"},
      // q$'s text is moved into the LineBuffer over the ";" of the compiled line that assigns
      // it, after the line ran three times: from then on the value ends the line there.
      {"the storage of a compiled line's target",
       join({"D:q$(10)", "*l C:n=n+1", "C:q$=\"AB\";k=k+1", "J(n<5):l", "T:#k/#n"}),
       {10, RawWrite::VariableTable, 2 * VARIABLE_ENTRY_SIZE + 10, (ds::LINE_BUFFER + 9) & 0xFF,
        (ds::LINE_BUFFER + 9) >> 8},
       "3/5"},
      // The LabelTable's entry of l (offset 0) is made to say 22, the line "T:#k", after the
      // jump to l was taken once.
      {"the LabelTable under a decoded jump",
       join({"*l C:k=k+1", "J(k<3):l", "T:#k", "*m T:m#k"}),
       {3, RawWrite::LabelTable, 8, 22},
       "2|m2"},
  };
  for (const WriteCase& c : cases) {
    SCOPED_TRACE(c.name);
    const Result decoded = run_writing(c.program, c.write, true);
    const Result general = run_writing(c.program, c.write, false);
    EXPECT_EQ(general.screen, c.expected);
    expect_same(decoded, general);
  }
}

}  // namespace
}  // namespace qz

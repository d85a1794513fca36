// Lines run from their decoded form must do exactly what the general path does with them,
// also when what the decoded form relied on changes between two runs of the line: each
// program runs both ways and must leave the same screen after the same number of
// statements.
#include <gtest/gtest.h>

#include <string>

#include "test_support.h"

namespace qz {
namespace {

using test::join;

struct Result {
  std::string screen;
  uint64_t micros = 0;
};

Result run_with(const std::string& program, const std::string& keys, bool decoded) {
  test::Rig rig(program, keys);
  rig.in.decoded_lines = decoded;
  test::run(rig);
  return {test::screen(rig), rig.machine->clock().now_micros()};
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
      {"a line that is longer than a decoded line may be",
       join({"*l C:longnm=longnm+1                                  ", "J(longnm<3):l",
             "T:#longnm"}),
       "3"},
  };
}

TEST(DecodedLines, RunAsTheGeneralPathRunsThem) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.name);
    const Result decoded = run_with(c.program, c.keys, true);
    const Result general = run_with(c.program, c.keys, false);
    EXPECT_EQ(general.screen, c.expected);
    EXPECT_EQ(decoded.screen, general.screen);
    EXPECT_EQ(decoded.micros, general.micros);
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
  const Result decoded = run_with(program, "", true);
  const Result general = run_with(program, "", false);
  EXPECT_EQ(general.screen, "12");
  EXPECT_EQ(decoded.screen, general.screen);
  EXPECT_EQ(decoded.micros, general.micros);
}

// A writer that tells nobody: a byte written through the memory before a given statement, as
// the program's machine code or a file read into memory writes it, with nothing told to the
// interpreter's caches.
struct RawWrite {
  enum Where { Text, LabelTable };
  uint64_t before_statement;
  Where where;
  uint16_t offset;  // in the program text or the LabelTable
  uint8_t byte;
  uint16_t segment = 0, base = 0;
  uint64_t statements = 0;
};

void raw_write(void* context, Machine& m) {
  auto& w = *static_cast<RawWrite*>(context);
  if (++w.statements == w.before_statement) {
    m.memory().write8(w.segment, uint16_t(w.base + w.offset), w.byte);
  }
}

Result run_writing(const std::string& program, RawWrite write, bool decoded) {
  test::Rig rig(program);
  rig.in.decoded_lines = decoded;
  write.segment = write.where == RawWrite::Text ? rig.in.text_segment : DATA_SEG;
  write.base = write.where == RawWrite::Text ? 0 : rig.in.pools.label_table;
  rig.in.run.statement_hook = raw_write;
  rig.in.run.statement_hook_context = &write;
  test::run(rig);
  return {test::screen(rig), rig.machine->clock().now_micros()};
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
    EXPECT_EQ(decoded.screen, general.screen);
    EXPECT_EQ(decoded.micros, general.micros);
  }
}

}  // namespace
}  // namespace qz

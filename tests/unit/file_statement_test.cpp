// F: and V:x seen from inside the machine: how a loaded file lies in memory, what a failed
// read leaves, and where the text cursor is after a command's output.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "expr/variable_store.h"
#include "machine/dos_environment.h"
#include "machine/dos_memory.h"
#include "machine/dos_names.h"
#include "test_support.h"

namespace qz {
namespace {

namespace fs = std::filesystem;
using test::join;

class FileStatement : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("qz-files-" + std::to_string(::getpid()));
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }

  // A rig whose drive C is the test's directory.
  std::unique_ptr<test::Rig> rig(std::initializer_list<std::string_view> lines,
                                 std::string keys = "") {
    auto r = std::make_unique<test::Rig>(join(lines), std::move(keys));
    r->machine->names().map_drive('C', dir.string());
    return r;
  }
  void write(const std::string& name, const std::string& bytes) {
    std::ofstream(dir / name, std::ios::binary) << bytes;
  }
  static std::string pattern(std::size_t n) {
    std::string s;
    for (std::size_t i = 0; i < n; ++i) s += char('A' + i % 26);
    return s;
  }
  // The first user variable.
  static VariableEntry first_variable(test::Rig& r) { return variable_entry(r.in, 2); }

  fs::path dir;
};

TEST_F(FileStatement, TheHeapFormHoldsTheNameThenTheTextOnAParagraph) {
  write("pic.dat", pattern(2048));
  auto r = rig({"FJ:p,\"pic.dat\""});
  test::run(*r);
  const VariableEntry e = first_variable(*r);
  ASSERT_EQ(e.kind(), VAR_STRING);
  EXPECT_EQ(e.bound(), 2218);  // a picture file's size gets a whole sprite store
  EXPECT_EQ(e.text() % 16, 0);
  EXPECT_GE(e.text() - e.data(), 16);
  const uint8_t* ds = r->in.ds();
  EXPECT_STREQ(reinterpret_cast<const char*>(ds + e.data()), "pic.dat");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(ds + e.text()), 2048), pattern(2048));
  for (int i = 2048; i <= 2218; ++i) EXPECT_EQ(ds[e.text() + i], 0) << i;  // room, and the end
}

TEST_F(FileStatement, ALongNameKeepsFifteenCharactersAndTheFileIsReadOnce) {
  const std::string name = "abcdefghijklmnop.dat";  // 20 characters
  write(name, "first");
  auto r = rig({"FJ:p,\"" + name + "\"", "FX:" + name, "FO:0,\"SECOND\"",
                "FX:", "FJ:p,\"" + name + "\"", "T:[#p]"});
  test::run(*r);
  const VariableEntry e = first_variable(*r);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(r->in.ds() + e.data())), name.substr(0, 15));
  EXPECT_EQ(test::screen(*r), "[first]");
}

TEST_F(FileStatement, TheBlockFormHoldsSixteenBytesOfNameThenTheFile) {
  write("font.bin", pattern(1024));
  auto r = rig({"FXJ:f,\"font.bin\""});
  test::run(*r);
  const VariableEntry e = first_variable(*r);
  ASSERT_EQ(e.kind(), VAR_BLOCK);
  const Memory& mem = r->machine->memory();
  std::string stored;
  for (uint16_t i = 0; i < 16; ++i) stored += char(mem.read8(e.text(), i));
  EXPECT_EQ(stored, std::string("font.bin") + std::string(8, '\0'));
  for (uint16_t i = 0; i < 1024; ++i)
    ASSERT_EQ(mem.read8(e.text(), uint16_t(16 + i)), 'A' + i % 26);
  for (uint16_t i = 1024; i < 2218; ++i) ASSERT_EQ(mem.read8(e.text(), uint16_t(16 + i)), 0);
}

TEST_F(FileStatement, LoadingAnotherFileGivesBackTheFirstOnesRoom) {
  write("a.dat", pattern(3000));
  write("b.dat", pattern(3000));
  auto r = rig({"FJ:p,\"a.dat\"", "FJ:p,\"b.dat\"", "FJ:p,\"a.dat\"", "FJ:p,\"b.dat\""});
  const uint32_t before = r->machine->dos_memory().heap().largest_free();
  test::run(*r);
  // One file's room is in use after four loads: each load gave back the one before.
  EXPECT_GE(r->machine->dos_memory().heap().largest_free() + 3100, before);
  const uint16_t blocks_before = r->machine->dos_memory().largest_block();
  auto s = rig({"FXJ:p,\"a.dat\"", "FXJ:p,\"b.dat\"", "FXJ:p,\"a.dat\""});
  test::run(*s);
  EXPECT_GE(s->machine->dos_memory().largest_block() + 200u, blocks_before);
}

TEST_F(FileStatement, AFailedReadFillsTheRecordAndSaysSo) {
  // Reading the start of a process's own memory fails on Linux: a read error DOS would give.
  auto r = rig({"D:a$(8)", "FX:P:MEM", "FI:0,a$", "T:#(asc(a$))  #(len(a$))"}, " ");
  r->machine->names().map_drive('P', "/proc/self");
  test::run(*r);
  if (!r->in.files.data_file_open) GTEST_SKIP() << "no /proc/self/mem to read";
  EXPECT_EQ(test::screen(*r).substr(0, 10), "file error");
  EXPECT_NE(test::screen(*r).find("255 8"), std::string::npos) << test::screen(*r);
}

TEST_F(FileStatement, TransfersWithoutAFileOrBuffer) {
  auto r = rig({"D:a$(4)", "FI:0,a$", "FIH:0,a$", "T:end"}, "  ");
  test::run(*r);
  const std::string screen = test::screen(*r);
  EXPECT_EQ(screen.find("file error"), 0u) << screen;
  EXPECT_NE(screen.find("subscript error"), std::string::npos) << screen;
  EXPECT_NE(screen.find("|end"), std::string::npos) << screen;
}

TEST_F(FileStatement, DateShowsTheMachinesDate) {
  auto r = rig({"VX:\"date\""});
  test::run(*r);
  const DosDate d = dos_date();
  static const char* const DAYS[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  char want[64];
  std::snprintf(want, sizeof want, "Current date is %s %02u-%02u-%04u", DAYS[d.weekday],
                unsigned(d.month), unsigned(d.day), unsigned(d.year));
  EXPECT_EQ(r->row(0), want);
}

TEST_F(FileStatement, TheCursorFollowsTheCommandsOutputInsideTheWindow) {
  auto r = rig({"VX:\"echo one\"", "T:two", "VX:\"echo three four five six\"", "T:seven"});
  ScreenState& s = r->in.screen;
  s.win_left = 10, s.win_right = 20, s.win_top = 5, s.win_bottom = 12;
  s.cursor_col = 10, s.cursor_row = 5;
  test::run(*r);
  // The command's output starts at the cursor and runs on past the window, as DOS's output
  // does; the text after it starts where it ended, moved into the window.
  EXPECT_EQ(r->row(5), "          one");
  EXPECT_EQ(r->row(6), "          two");
  EXPECT_EQ(r->row(7), "          three four five six");
  EXPECT_EQ(r->row(8), "          seven");
}

}  // namespace
}  // namespace qz

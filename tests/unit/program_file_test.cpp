/*
 * Tests how program text is read. fetch_line splits a program held by a test::Rig into lines,
 * load_program_file reads a file, unscrambled or plain, into DOS memory at a segment, and
 * search_path looks for a program file along the entries of an environment variable. The
 * ProgramFiles fixture makes a directory per process under the system temp directory and removes
 * it after each test, together with the QZTESTPATH variable, so no test inherits another's files
 * or path.
 */
#include "program/program_file.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include "machine/dos_files.h"
#include "machine/dos_memory.h"
#include "program/scramble.h"
#include "runtime/interpreter.h"
#include "test_support.h"

namespace qz {
namespace {

namespace fs = std::filesystem;

// The user's name of a host file.
HostPath host(Machine& m, const fs::path& p) {
  // Resolves as NameOwner::User, the owner whose names may climb out of a path entry with "..", as
  // the last test shows.
  return m.names().resolve(p.string(), NameOwner::User);
}

// Fetches every line of `text` and gives them as strings.
std::vector<std::string> lines_of(std::string_view text) {
  test::Rig rig(text);
  std::vector<std::string> out;
  // The end is checked before the line is taken because line() still holds the last line after the
  // end (see OffsetsAndGuard), which would otherwise be added twice.
  for (;;) {
    fetch_line(rig.in);
    if (rig.in.end_of_program) break;
    out.emplace_back(reinterpret_cast<const char*>(rig.in.line()));
  }
  return out;
}

// The cases fix the splitting rules: blank lines give nothing, a bare LF costs the next line its
// first character ("T:b" becomes ":b"), a tab ends a line and the byte after it is skipped,
// control bytes 1 to 3 end lines, and a last line without a line end is still given.
TEST(FetchLine, LineEndsAndControlBytes) {
  using V = std::vector<std::string>;
  struct Case {
    const char* name;
    std::string text;
    V lines;
  } cases[] = {
      {"crlf", "T:a\r\nT:b\r\n", V{"T:a", "T:b"}},
      {"blank lines vanish", "T:a\r\n\r\n\r\nT:b\r\n", V{"T:a", "T:b"}},
      {"lf only loses a character", "T:a\nT:b\nT:c\n", V{"T:a", ":b", ":c"}},
      {"tab ends a line and skips one", "T:a\tXT:b\r\n", V{"T:a", "T:b"}},
      {"last line without line end", "T:a\r\nT:end", V{"T:a", "T:end"}},
      {"single line", "R:", V{"R:"}},
      {"empty text", "", V{}},
      {"control bytes end lines", std::string("T:a\x01\x02\x03T:b"), V{"T:a", "T:b"}},
  };
  for (const auto& c : cases) EXPECT_EQ(lines_of(c.text), c.lines) << c.name;
}

TEST(FetchLine, OverlongLinesAreCutAndTheNextLineIsKept) {
  std::string long_line = "T:" + std::string(300, 'x');
  auto lines = lines_of(long_line + "\r\nT:next\r\n");
  ASSERT_EQ(lines.size(), 2u);
  // 257 is "T:" plus 255 characters, the longest line kept; the other 45 characters are dropped,
  // yet the next line still starts cleanly at "T:next".
  EXPECT_EQ(lines[0].size(), 257u);
  EXPECT_EQ(lines[1], "T:next");
  std::string exact = "T:" + std::string(255, 'y');  // 257 characters: the longest line
  EXPECT_EQ(lines_of(exact + "\r\nR:")[0], exact);
}

TEST(FetchLine, OffsetsAndGuard) {
  test::Rig rig("T:one\r\nT:two\r\n");
  fetch_line(rig.in);
  EXPECT_EQ(rig.in.current_offset, 0);
  // 7 is the 5 characters of "T:one" plus CR and LF.
  EXPECT_EQ(rig.in.next_offset, 7);
  // The byte just past the line buffer stays 0.
  EXPECT_EQ(rig.in.line()[ds::LINE_BUFFER_SIZE], 0);
  fetch_line(rig.in);
  EXPECT_EQ(rig.in.current_offset, 7);
  fetch_line(rig.in);
  EXPECT_TRUE(rig.in.end_of_program);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(rig.in.line())), "T:two");  // kept
}

class ProgramFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id in the name keeps parallel test processes out of each other's directory.
    dir = fs::temp_directory_path() / ("qz-prog-" + std::to_string(::getpid()));
    fs::create_directories(dir / "b");
  }
  void TearDown() override {
    fs::remove_all(dir);
    ::unsetenv("QZTESTPATH");
  }
  void write(const fs::path& p, std::vector<uint8_t> bytes) {
    fs::create_directories(p.parent_path());
    std::ofstream f(p, std::ios::binary);
    f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  }
  fs::path dir;
};

TEST_F(ProgramFiles, LoadUnscramblesWhatTheWriterScrambled) {
  Machine m;
  uint16_t seg = m.dos_memory().alloc_block(16);
  for (std::string plain : {std::string("T:x"), std::string("T:hello\r\n"), std::string("A")}) {
    std::vector<uint8_t> bytes(plain.begin(), plain.end());
    scramble_text(bytes);
    write(dir / "p.qzx", bytes);
    // The file was written as "p.qzx" and is loaded as "P.QZX", so the name is found regardless of
    // case; the return is the count of bytes loaded, and the check reads them at seg * 16.
    ASSERT_EQ(load_program_file(m, seg, host(m, dir / "P.QZX"), LoadMode::Unscramble, 255),
              plain.size());
    EXPECT_EQ(
        std::string(reinterpret_cast<const char*>(m.memory().data() + seg * 16), plain.size()),
        plain);
  }
  write(dir / "empty.qzx", {});
  // An empty file and a missing one both load 0 bytes; a 300-byte file is cut to the limit of 255.
  EXPECT_EQ(load_program_file(m, seg, host(m, dir / "empty.qzx"), LoadMode::Plain, 255), 0u);
  EXPECT_EQ(load_program_file(m, seg, host(m, dir / "none.qzx"), LoadMode::Plain, 255), 0u);
  write(dir / "big.qzl", std::vector<uint8_t>(300, 'x'));
  EXPECT_EQ(load_program_file(m, seg, host(m, dir / "big.qzl"), LoadMode::Plain, 255), 255u);
}

TEST_F(ProgramFiles, SearchPathTriesEachEntry) {
  Machine m;
  // Drive Q maps to dir, so the entry "Q:\\B" reaches the directory "b" written in lower case.
  m.names().map_drive('Q', dir.string());
  write(dir / "b" / "LESSON.QZX", {'x'});
  ::setenv("QZTESTPATH", "Q:\\A;Q:\\B", 1);
  // Entries are tried in order; Q:\A has no LESSON.QZX and Q:\B has it, so the name given back is
  // the entry joined to the file by a backslash.
  EXPECT_EQ(search_path(m, "LESSON.QZX", "QZTESTPATH").name, "Q:\\B\\LESSON.QZX");
  ::setenv("QZTESTPATH", "Q:\\A;;Q:\\B\\", 1);  // empty entry, trailing backslash
  EXPECT_EQ(search_path(m, "LESSON.QZX", "QZTESTPATH").name, "Q:\\B\\LESSON.QZX");
  // A name found in no entry, or with the variable unset, comes back bare.
  EXPECT_EQ(search_path(m, "OTHER.QZX", "QZTESTPATH").name, "OTHER.QZX");
  ::unsetenv("QZTESTPATH");
  EXPECT_EQ(search_path(m, "LESSON.QZX", "QZTESTPATH").name, "LESSON.QZX");
}

TEST_F(ProgramFiles, AProgramsNameStaysInsideThePathEntry) {
  Machine m;
  write(dir / "b" / "c" / "MODULE.QZX", {'x'});
  write(dir / "SECRET.QZX", {'s'});
  ::setenv("QZTESTPATH", (dir / "b" / "c").string().c_str(), 1);  // a host path: the user's
  EXPECT_EQ(search_path(m, "MODULE.QZX", "QZTESTPATH").file.path,
            (dir / "b" / "c" / "MODULE.QZX").string());
  // The program's ".." stops at the entry's directory.
  EXPECT_EQ(search_path(m, "..\\..\\SECRET.QZX", "QZTESTPATH").name, "..\\..\\SECRET.QZX");
  // A program's own name that climbs out of its entry names no existing file.
  EXPECT_FALSE(m.dos_files().exists(search_path(m, "..\\..\\SECRET.QZX", "QZTESTPATH").file));
  // The user's own name (the program named on the command line) may climb.
  EXPECT_TRUE(m.dos_files().exists(
      search_path(m, "..\\..\\SECRET.QZX", "QZTESTPATH", NameOwner::User).file));
  // A device is no program file.
  EXPECT_EQ(program_file_size(m, "CON"), -1);
  ::unsetenv("QZTESTPATH");
}

}  // namespace
}  // namespace qz

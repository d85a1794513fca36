#include "machine/dos_names.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "machine/machine.h"

namespace qz {
namespace {

namespace fs = std::filesystem;

class DosNamesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root = fs::temp_directory_path() / ("qz-names-" + std::to_string(::getpid()));
    fs::create_directories(root / "Lessons" / "Unit1");
    std::ofstream(root / "Lessons" / "Unit1" / "Lesson.Qzx") << "x";
    std::ofstream(root / "data.txt") << "y";
    names.map_drive('d', root.string());
  }
  void TearDown() override { fs::remove_all(root); }
  fs::path root;
  DosNames names;
};

TEST_F(DosNamesTest, ComponentsMatchWithoutRegardToCase) {
  const std::string want = (root / "Lessons" / "Unit1" / "Lesson.Qzx").string();
  for (const char* name : {"D:\\LESSONS\\UNIT1\\LESSON.QZX", "d:/lessons/unit1/lesson.qzx",
                           "D:LESSONS/Unit1\\Lesson.Qzx", "D:\\lessons\\\\unit1\\LESSON.qzx"}) {
    EXPECT_EQ(names.resolve(name), want) << name;
  }
}

TEST_F(DosNamesTest, NewNamesKeepTheirSpellingInExistingDirectories) {
  EXPECT_EQ(names.resolve("D:\\LESSONS\\New.Dat"), (root / "Lessons" / "New.Dat").string());
  EXPECT_EQ(names.resolve("D:DATA.TXT"), (root / "data.txt").string());
}

TEST_F(DosNamesTest, UnmappedDrivesAndPlainNamesUseTheWorkingDirectory) {
  EXPECT_EQ(names.resolve("C:FOO.QZX"), "FOO.QZX");
  EXPECT_EQ(names.resolve("foo\\bar.qzx"), "foo/bar.qzx");
  EXPECT_EQ(names.resolve(""), "");
  // A rooted name whose first directory exists on the host is a host path.
  EXPECT_EQ(names.resolve((root / "DATA.TXT").string()), (root / "data.txt").string());
  EXPECT_EQ(names.resolve("\\nosuchdir\\x"), "nosuchdir/x");
}

TEST_F(DosNamesTest, FileServicesGoThroughTheNames) {
  Machine m;
  m.names().map_drive('D', root.string());
  EXPECT_TRUE(m.dos_exists("D:\\LESSONS\\UNIT1\\LESSON.QZX"));
  EXPECT_FALSE(m.dos_exists("D:\\LESSONS"));  // a directory is not a file
  int h = m.dos_create("D:\\OUT.DAT");
  ASSERT_GE(h, 0);
  const uint8_t bytes[] = {1, 2, 3, 4, 5};
  EXPECT_EQ(m.dos_write(h, bytes, 5), 5);
  EXPECT_EQ(m.dos_seek(h, 1, 0), 1);
  uint8_t back[8] = {};
  EXPECT_EQ(m.dos_read(h, back, 8), 4);
  EXPECT_EQ(back[0], 2);
  EXPECT_TRUE(m.dos_close(h));
  EXPECT_FALSE(m.dos_close(h));
  EXPECT_TRUE(fs::exists(root / "OUT.DAT"));
  h = m.dos_open("d:\\out.dat", 0);
  ASSERT_GE(h, 0);
  EXPECT_EQ(m.dos_seek(h, 0, 2), 5);
  m.dos_close(h);
  EXPECT_EQ(m.dos_open("D:\\MISSING.DAT", 0), -1);
}

}  // namespace
}  // namespace qz

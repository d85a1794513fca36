/*
 * Tests DosNames, which turns a DOS name into a host path and a device, and the Machine's file and
 * directory services that resolve names through it. A fixture builds a temporary tree with a
 * directory mapped as D: and a file beside it, outside the drive. A program's names are matched
 * without regard to case against existing entries, and ".." is clamped at the drive's root. Names
 * owned by NameOwner::User are taken as host paths. Further cases cover unmapped letters, device
 * names, symbolic links that leave the drive, FIFOs, /dev entries and DOS wildcards.
 */
#include "machine/dos_names.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "machine/dos_directories.h"
#include "machine/dos_files.h"
#include "machine/dos_wildcards.h"
#include "machine/machine.h"

namespace qz {
namespace {

namespace fs = std::filesystem;

class DosNamesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id in the name keeps concurrent test processes apart. outside.txt sits one level
    // above D:'s root, so each clamping case can show that ".." never reaches it.
    root = fs::temp_directory_path() / ("qz-names-" + std::to_string(::getpid()));
    drive = root / "drive";
    fs::create_directories(drive / "Lessons" / "Unit1");
    std::ofstream(drive / "Lessons" / "Unit1" / "Lesson.Qzx") << "x";
    std::ofstream(drive / "data.txt") << "y";
    std::ofstream(root / "outside.txt") << "z";
    names.map_drive('d', drive.string());
  }
  // remove_all also takes the links, FIFOs and files that single tests add.
  void TearDown() override { fs::remove_all(root); }
  // Gives the expected host string for a path below the drive.
  std::string in_drive(const fs::path& p) const { return (drive / p).string(); }
  fs::path root, drive;
  DosNames names;
};

TEST_F(DosNamesTest, ProgramNamesStayInsideTheirDrive) {
  struct Case {
    const char* name;
    const char* want;  // below the drive's directory
  };
  // Backslash, slash, doubled separators and "." all lead to the on-disk spelling. ".." above the
  // root stays at the root, so "D:\..\..\OUTSIDE.TXT" becomes drive/OUTSIDE.TXT, not
  // root/outside.txt. It keeps the program's spelling because no such entry exists there.
  const Case cases[] = {
      {"D:\\LESSONS\\UNIT1\\LESSON.QZX", "Lessons/Unit1/Lesson.Qzx"},
      {"d:/lessons/unit1/lesson.qzx", "Lessons/Unit1/Lesson.Qzx"},
      {"D:LESSONS/Unit1\\Lesson.Qzx", "Lessons/Unit1/Lesson.Qzx"},
      {"D:\\lessons\\\\unit1\\.\\LESSON.qzx", "Lessons/Unit1/Lesson.Qzx"},
      {"D:\\LESSONS\\New.Dat", "Lessons/New.Dat"},  // a new name keeps its spelling
      {"D:DATA.TXT", "data.txt"},
      // ".." goes up, but never above the drive's directory.
      {"D:\\LESSONS\\UNIT1\\..\\..\\DATA.TXT", "data.txt"},
      {"D:\\..\\..\\OUTSIDE.TXT", "OUTSIDE.TXT"},
      {"D:..\\outside.txt", "outside.txt"},
      {"D:\\LESSONS\\..\\..\\..\\x", "x"},
      // A host path given by the program is a name inside the drive.
      {"D:/tmp/x/.bashrc", "tmp/x/.bashrc"},
      {"D:\\", "."},
  };
  for (const Case& c : cases) {
    // "." stands for the drive directory itself.
    const std::string want = std::string(c.want) == "." ? drive.string() : in_drive(c.want);
    EXPECT_EQ(names.resolve(c.name).path, want) << c.name;
  }
}

// After change_directory, relative names start at Lessons/Unit1 and a leading "\" starts at the
// drive's root. A failed change leaves the current directory as it was. "\..\.." clamps to the
// root, shown as "D:\".
TEST_F(DosNamesTest, NamesWithoutADriveUseTheCurrentDriveAndDirectory) {
  ASSERT_TRUE(names.set_current_drive('d'));
  EXPECT_EQ(names.resolve("\\..\\data.txt").path, in_drive("data.txt"));
  ASSERT_TRUE(names.change_directory("lessons\\unit1"));
  EXPECT_EQ(names.resolve("lesson.qzx").path, in_drive("Lessons/Unit1/Lesson.Qzx"));
  EXPECT_EQ(names.resolve("..\\..\\..\\data.txt").path, in_drive("data.txt"));
  EXPECT_EQ(names.resolve("\\data.txt").path, in_drive("data.txt"));
  // dos_form writes the directory in upper case with the drive letter.
  EXPECT_EQ(DosNames::dos_form(names.current_directory('D')), "D:\\LESSONS\\UNIT1");
  EXPECT_FALSE(names.change_directory("\\nowhere"));
  EXPECT_FALSE(names.change_directory("\\data.txt"));  // a file is no directory
  EXPECT_EQ(DosNames::dos_form(names.current_directory('D')), "D:\\LESSONS\\UNIT1");
  ASSERT_TRUE(names.change_directory("\\..\\.."));
  EXPECT_EQ(DosNames::dos_form(names.current_directory('D')), "D:\\");
}

// The fixture maps only D:, so a C: name becomes a path relative to the working directory. The
// drive prefix is dropped, backslashes turn into slashes, and a leading "\" or surplus ".." is
// dropped too, so "..\..\x" gives "x".
TEST_F(DosNamesTest, UnmappedDrivesAndPlainNamesUseTheWorkingDirectory) {
  EXPECT_EQ(names.resolve("C:FOO.QZX").path, "FOO.QZX");
  EXPECT_EQ(names.resolve("foo\\bar.qzx").path, "foo/bar.qzx");
  EXPECT_EQ(names.resolve("").path, "");
  EXPECT_EQ(names.resolve("\\nosuchdir\\x").path, "nosuchdir/x");
  EXPECT_EQ(names.resolve("..\\..\\x").path, "x");
}

TEST_F(DosNamesTest, TheUsersNamesMayNameAnyHostPath) {
  // User names are not clamped: "D:\..\outside.txt" keeps its ".." and reaches the real
  // root/outside.txt.
  const auto user = [&](std::string_view n) { return names.resolve(n, NameOwner::User).path; };
  EXPECT_EQ(user((drive / "DATA.TXT").string()), in_drive("data.txt"));
  EXPECT_EQ(user("D:\\..\\outside.txt"), in_drive("../outside.txt"));
  EXPECT_TRUE(fs::exists(user("D:\\..\\outside.txt")));
  // A program's name found in a user's directory stays inside that directory.
  const std::string dir = (drive / "Lessons").string();
  // resolve_in starts at the given host directory and clamps there. So "..\..\outside.txt" lands
  // in Lessons/outside.txt.
  EXPECT_EQ(names.resolve_in(dir, "UNIT1\\LESSON.QZX").path, in_drive("Lessons/Unit1/Lesson.Qzx"));
  EXPECT_EQ(names.resolve_in(dir, "..\\..\\outside.txt").path, in_drive("Lessons/outside.txt"));
}

TEST_F(DosNamesTest, DeviceNamesStandForDevicesInEveryDirectory) {
  struct Case {
    const char* name;
    DosDevice device;
  };
  // Device names count in any directory and with an extension or a trailing colon. Other
  // spellings, COM2, and a device name used as a directory are ordinary names.
  const Case cases[] = {
      {"CON", DosDevice::Console},
      {"con:", DosDevice::Console},
      {"D:\\LESSONS\\NUL", DosDevice::Null},
      {"nul.dat", DosDevice::Null},
      {"PRN", DosDevice::Printer},
      {"lpt1", DosDevice::Printer},
      {"AUX", DosDevice::Serial},
      {"COM1:", DosDevice::Serial},
      {"CONSOLE", DosDevice::None},
      {"COM2", DosDevice::None},
      {"NULL", DosDevice::None},
      {"D:\\CON\\X", DosDevice::None},
  };
  for (const Case& c : cases) EXPECT_EQ(names.resolve(c.name).device, c.device) << c.name;
  // The user's names are host paths, whatever they are called.
  EXPECT_EQ(names.resolve("CON", NameOwner::User).device, DosDevice::None);
}

// Handles are non-negative, and -1 means failure. After writing 5 bytes, seek(h, 1, 0) returns
// position 1, so a read of up to 8 bytes gets the remaining 4, starting with byte 2. A second
// close fails. seek(h, 0, 2) returns the size, 5.
TEST_F(DosNamesTest, FileServicesGoThroughTheNames) {
  Machine m;
  m.names().map_drive('D', drive.string());
  EXPECT_TRUE(m.dos_files().exists("D:\\LESSONS\\UNIT1\\LESSON.QZX"));
  EXPECT_FALSE(m.dos_files().exists("D:\\LESSONS"));  // a directory is not a file
  int h = m.dos_files().create("D:\\OUT.DAT");
  ASSERT_GE(h, 0);
  const uint8_t bytes[] = {1, 2, 3, 4, 5};
  EXPECT_EQ(m.dos_files().write(h, bytes, 5), 5);
  EXPECT_EQ(m.dos_files().seek(h, 1, 0), 1);
  uint8_t back[8] = {};
  EXPECT_EQ(m.dos_files().read(h, back, 8), 4);
  EXPECT_EQ(back[0], 2);
  EXPECT_TRUE(m.dos_files().close(h));
  EXPECT_FALSE(m.dos_files().close(h));
  EXPECT_TRUE(fs::exists(drive / "OUT.DAT"));
  h = m.dos_files().open("d:\\out.dat", 0);
  ASSERT_GE(h, 0);
  EXPECT_EQ(m.dos_files().seek(h, 0, 2), 5);
  m.dos_files().close(h);
  EXPECT_EQ(m.dos_files().open("D:\\MISSING.DAT", 0), -1);
  // Outside the drive nothing is reached: the name is looked for inside it.
  EXPECT_FALSE(m.dos_files().exists("D:\\..\\OUTSIDE.TXT"));
  // The clamped name creates drive/OUTSIDE.TXT, and root/outside.txt still holds "z".
  h = m.dos_files().create("D:\\..\\..\\OUTSIDE.TXT");
  ASSERT_GE(h, 0);
  m.dos_files().close(h);
  EXPECT_TRUE(fs::exists(drive / "OUTSIDE.TXT"));
  std::ifstream outside(root / "outside.txt");
  std::string text;
  outside >> text;
  EXPECT_EQ(text, "z");
}

TEST_F(DosNamesTest, DevicesReadAndWriteAsDosDoes) {
  {
    Machine m;
    m.dos_files().set_printer_path((root / "printer.txt").string());
    const uint8_t bytes[] = {'h', 'i'};
    uint8_t back[4] = {9, 9, 9, 9};
    for (const char* name : {"NUL", "AUX", "COM1:", "PRN", "LPT1"}) {
      EXPECT_TRUE(m.dos_files().exists(name)) << name;
      // Every device opens, takes writes, gives 0 bytes on read and reports position 0 on any
      // seek.
      const int h = m.dos_files().open(name, 2);
      ASSERT_GE(h, 0) << name;
      EXPECT_EQ(m.dos_files().write(h, bytes, 2), 2) << name;
      EXPECT_EQ(m.dos_files().read(h, back, 4), 0) << name;  // nothing comes from them
      EXPECT_EQ(m.dos_files().seek(h, 10, 0), 0) << name;
      EXPECT_TRUE(m.dos_files().close(h));
    }
    // Writing to NUL or AUX leaves no host file of that name.
    EXPECT_FALSE(fs::exists("NUL"));
    EXPECT_FALSE(fs::exists("AUX"));
  }
  std::ifstream printer(root / "printer.txt");
  std::string text;
  printer >> text;
  EXPECT_EQ(text, "hihi");  // PRN and LPT1 are the printer
}

TEST_F(DosNamesTest, LettersNotMappedFollowC) {
  // When only C: is mapped, every other letter resolves into C's directory. A user name may still
  // climb out with "..". Mapping E: afterwards gives E: its own directory.
  DosNames jail;
  jail.map_drive('C', drive.string());
  EXPECT_EQ(jail.resolve("D:data.txt").path, in_drive("data.txt"));
  EXPECT_EQ(jail.resolve("z:\\LESSONS").path, in_drive("Lessons"));
  EXPECT_EQ(jail.resolve("E:\\..\\outside.txt", NameOwner::User).path, in_drive("../outside.txt"));
  jail.map_drive('E', root.string());
  EXPECT_EQ(jail.resolve("E:outside.txt").path, (root / "outside.txt").string());
  // Here no C: is mapped, so Q: falls back to the working directory.
  EXPECT_EQ(names.resolve("Q:data.txt").path, "data.txt");  // C: is the working directory
}

TEST_F(DosNamesTest, LinksOutOfADriveAreMissingFiles) {
  // "out" links to the drive's parent and "abs" to a directory outside by absolute path. "in"
  // links to Lessons inside the drive. A name through "out" or "abs" must act as missing for every
  // service, even one that leads back into the drive. The checks after the loop confirm that
  // nothing outside was changed or created.
  fs::create_directory(root / "victim");
  std::ofstream(root / "victim" / "keep.txt") << "keep";
  fs::create_directory(root / "victim" / "empty");
  fs::create_directory_symlink("..", drive / "out");
  fs::create_directory_symlink(root / "victim", drive / "abs");
  fs::create_directory_symlink("Lessons", drive / "in");
  Machine m;
  m.names().map_drive('D', drive.string());
  for (const char* name : {"D:OUT\\OUTSIDE.TXT", "d:abs\\keep.txt", "D:out\\drive\\data.txt"}) {
    EXPECT_FALSE(m.dos_files().exists(name)) << name;
    EXPECT_EQ(m.dos_files().open(name, 2), -1) << name;
    EXPECT_EQ(m.dos_files().open_append(name), -1) << name;
    EXPECT_FALSE(m.dos_directories().file_info(name)) << name;
    EXPECT_EQ(m.dos_directories().delete_file(name), DosError::FileNotFound) << name;
    EXPECT_NE(m.dos_directories().rename(name, "D:\\STOLEN.TXT"), DosError::None) << name;
  }
  EXPECT_NE(m.dos_directories().rename("D:DATA.TXT", "D:OUT\\MOVED.TXT"), DosError::None);
  EXPECT_NE(m.dos_directories().rename("D:DATA.TXT", "D:ABS\\MOVED.TXT"), DosError::None);
  // A program's name found in a QZPATH directory stays inside that directory too.
  EXPECT_FALSE(m.dos_files().exists(m.names().resolve_in(drive.string(), "OUT\\OUTSIDE.TXT")));
  EXPECT_TRUE(m.dos_files().exists(m.names().resolve_in(drive.string(), "IN\\UNIT1\\LESSON.QZX")));
  EXPECT_EQ(m.dos_files().create("D:OUT\\NEW.TXT"), -1);
  EXPECT_EQ(m.dos_files().create("D:ABS\\NEW.TXT"), -1);
  EXPECT_NE(m.dos_directories().make_directory("D:OUT\\MADE"), DosError::None);
  EXPECT_NE(m.dos_directories().remove_directory("D:OUT\\VICTIM"), DosError::None);
  EXPECT_NE(m.dos_directories().remove_directory("D:ABS"), DosError::None);
  EXPECT_NE(m.dos_directories().remove_directory("D:ABS\\EMPTY"), DosError::None);
  EXPECT_NE(m.dos_directories().remove_directory("D:OUT\\VICTIM\\EMPTY"), DosError::None);
  EXPECT_NE(m.dos_directories().change_directory("D:OUT"), DosError::None);
  EXPECT_FALSE(m.dos_directories().find("D:OUT\\*.*"));
  EXPECT_FALSE(m.dos_directories().find("D:ABS\\*.*"));
  // The listing leaves out "out" and "abs" but keeps "in" as a directory.
  const auto listed = m.dos_directories().find("D:*.*");
  ASSERT_TRUE(listed);
  std::string names_listed;
  for (const DosDirEntry& e : *listed) names_listed += e.name + (e.directory ? "/ " : " ");
  EXPECT_EQ(names_listed, "data.txt in/ Lessons/ ");  // the links out are left out
  EXPECT_TRUE(fs::exists(root / "outside.txt"));
  EXPECT_TRUE(fs::exists(root / "victim" / "keep.txt"));
  EXPECT_TRUE(fs::exists(root / "victim" / "empty"));
  EXPECT_FALSE(fs::exists(root / "NEW.TXT"));
  EXPECT_FALSE(fs::exists(root / "victim" / "NEW.TXT"));
  EXPECT_FALSE(fs::exists(root / "MADE"));
  EXPECT_FALSE(fs::exists(root / "MOVED.TXT"));
  EXPECT_FALSE(fs::exists(root / "victim" / "MOVED.TXT"));
  EXPECT_TRUE(fs::exists(drive / "data.txt"));
  EXPECT_FALSE(fs::exists(drive / "STOLEN.TXT"));

  // A link inside the drive works as the folder it names, its names matched without
  // regard to case.
  EXPECT_TRUE(m.dos_files().exists("d:in\\unit1\\lesson.qzx"));
  EXPECT_EQ(m.dos_directories().change_directory("D:\\IN\\UNIT1"), DosError::None);
  m.names().set_current_drive('D');
  const int h = m.dos_files().create("NEW.DAT");
  ASSERT_GE(h, 0);
  m.dos_files().close(h);
  EXPECT_TRUE(fs::exists(drive / "Lessons" / "Unit1" / "NEW.DAT"));
  EXPECT_EQ(m.dos_directories().rename("NEW.DAT", "OLD.DAT"), DosError::None);
  EXPECT_EQ(m.dos_directories().delete_file("d:\\in\\unit1\\old.dat"), DosError::None);
  EXPECT_FALSE(fs::exists(drive / "Lessons" / "Unit1" / "OLD.DAT"));
  // Deleting a link inside the drive takes the link, never what it names.
  fs::create_symlink("data.txt", drive / "alias.txt");
  // delete_file removes alias.txt itself, and data.txt stays.
  EXPECT_EQ(m.dos_directories().delete_file("D:\\ALIAS.TXT"), DosError::None);
  EXPECT_TRUE(fs::exists(drive / "data.txt"));
}

TEST_F(DosNamesTest, FifosAndDevicesAreNoFilesAndNeverWait) {
  // The FIFO in the drive and /dev/null and /dev/zero through V: are refused by exists, by open in
  // modes 0, 1 and 2, by open_append, create and file_info. They are left out of find, and the
  // FIFO cannot be deleted.
  ASSERT_EQ(::mkfifo((drive / "pipe").c_str(), 0644), 0);
  Machine m;
  m.names().map_drive('D', drive.string());
  m.names().map_drive('V', "/dev");
  // Each would wait for a writer or a reader if it were opened as a file.
  for (const char* name : {"D:PIPE", "V:null", "V:zero"}) {
    EXPECT_FALSE(m.dos_files().exists(name)) << name;
    EXPECT_EQ(m.dos_files().open(name, 0), -1) << name;
    EXPECT_EQ(m.dos_files().open(name, 1), -1) << name;
    EXPECT_EQ(m.dos_files().open(name, 2), -1) << name;
    EXPECT_EQ(m.dos_files().open_append(name), -1) << name;
    EXPECT_EQ(m.dos_files().create(name), -1) << name;
    EXPECT_FALSE(m.dos_directories().file_info(name)) << name;
  }
  const auto listed = m.dos_directories().find("D:P*.*");
  ASSERT_TRUE(listed);
  EXPECT_TRUE(listed->empty());
  EXPECT_EQ(m.dos_directories().delete_file("D:PIPE"), DosError::FileNotFound);
  // The DOS device names are qz's own and still work.
  const int h = m.dos_files().open("D:NUL", 0);
  EXPECT_GE(h, 0);
  m.dos_files().close(h);
}

TEST(DosWildcards, MatchAsDosDoes) {
  struct Case {
    const char* pattern;
    const char* name;
    bool match;
  };
  // "?" matches one character or none, so "?" matches "" but "D?.TXT" cannot cover "data". "*."
  // matches only names without an extension. "*.*" also matches a name without a dot.
  const Case cases[] = {
      {"*.*", "data.txt", true},       {"*.*", "README", true},       {"*", "data.txt", true},
      {"*.TXT", "data.txt", true},     {"*.TXT", "data.dat", false},  {"D?TA.*", "data.txt", true},
      {"DATA?.TXT", "data.txt", true}, {"D?.TXT", "data.txt", false}, {"README", "readme", true},
      {"README", "readme.txt", false}, {"A*Z.*", "abcz.q", true},     {"A*Z.*", "abcy.q", false},
      {"*.", "readme", true},          {"*.", "a.b", false},          {"?", "", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(dos_wildcard_match(c.pattern, c.name), c.match) << c.pattern << " " << c.name;
  }
  // dos_wildcard_apply keeps plain pattern characters, fills each "?" from the name's character at
  // that place, and fills "*" with the rest of that part. So "X?.*" on data.txt gives "Xa.txt".
  EXPECT_EQ(dos_wildcard_apply("*.BAK", "data.txt"), "data.BAK");
  EXPECT_EQ(dos_wildcard_apply("X?.*", "data.txt"), "Xa.txt");
  EXPECT_EQ(dos_wildcard_apply("new", "data.txt"), "new");
  // A long run of stars still takes little time.
  EXPECT_FALSE(dos_wildcard_match(std::string(60, '*') + "x.y", std::string(200, 'a') + ".y"));
}

}  // namespace
}  // namespace qz

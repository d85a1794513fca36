// Reading a file the user names with a bound: regular files, devices and pipes alike.
#include "program/bounded_read.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <string>
#include <thread>

namespace qz {
namespace {

void write_file(const std::string& path, const std::string& text) {
  // Binary mode writes the bytes unchanged. The temporary stream closes at the end of the
  // statement, so the file is complete before it is read.
  std::ofstream(path, std::ios::binary) << text;
}

TEST(BoundedRead, RegularFilesUpToTheBound) {
  struct Case {
    std::size_t size, limit;
    BoundedRead expected;
  };
  // The size is compared against the bound: a file exactly the bound's size is Read, one byte more
  // is TooLarge, and an empty file is Read.
  for (const Case& c :
       {Case{0, 10, BoundedRead::Read}, Case{10, 10, BoundedRead::Read},
        Case{11, 10, BoundedRead::TooLarge}, Case{200'000, 100'000, BoundedRead::TooLarge},
        Case{200'000, 200'000, BoundedRead::Read}}) {
    write_file("f", std::string(c.size, 'x'));
    // Starting from "old" shows that Read replaces the text and that TooLarge leaves it empty.
    std::string text = "old";
    int error = 0;
    EXPECT_EQ(read_bounded("f", c.limit, text, error), c.expected) << c.size << " of " << c.limit;
    EXPECT_EQ(text.size(), c.expected == BoundedRead::Read ? c.size : 0u);
  }
}

TEST(BoundedRead, ADeviceThatNeverEndsIsTooLarge) {
  std::string text;
  int error = 0;
  // /dev/zero never reaches an end, so the read stops at the bound of 1 MiB.
  EXPECT_EQ(read_bounded("/dev/zero", 1 << 20, text, error), BoundedRead::TooLarge);
}

TEST(BoundedRead, APipeIsReadToItsEnd) {
  ASSERT_EQ(::mkfifo("fifo", 0600), 0);
  // More than a pipe holds at once, so that the reads meet the writer part way.
  const std::string sent(300'000, 'k');
  // Opening the fifo for writing waits until read_bounded opens it for reading, so the writer runs
  // on its own thread.
  std::thread writer([&] { write_file("fifo", sent); });
  std::string text;
  int error = 0;
  EXPECT_EQ(read_bounded("fifo", 1 << 20, text, error), BoundedRead::Read);
  writer.join();
  EXPECT_EQ(text, sent);
}

TEST(BoundedRead, MissingFilesAndDirectoriesFail) {
  std::string text;
  int error = 0;
  // On Failed, `error` carries the errno of the failure.
  EXPECT_EQ(read_bounded("missing", 10, text, error), BoundedRead::Failed);
  EXPECT_EQ(error, ENOENT);
  ASSERT_EQ(::mkdir("dir", 0700), 0);
  EXPECT_EQ(read_bounded("dir", 10, text, error), BoundedRead::Failed);
  EXPECT_EQ(error, EISDIR);
}

}  // namespace
}  // namespace qz

/*
 * Tests open_beneath, which opens a path under the directory `root` and refuses any step that
 * would leave it. Each test is run once with the kernel's walk and once with the walk by hand, and
 * both must give the same answers. The fixture builds a small drive in the working directory, with
 * links that stay inside it, links that lead out of it, an absolute link, a loop and dangling
 * links, next to a folder outside it. The tests then check which opens succeed, which errno each
 * refusal sets, and that creating files never reaches outside the drive.
 */
#include "machine/beneath.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>

namespace qz {
namespace {

namespace fs = std::filesystem;

// A drive holding links of every kind next to a folder outside it. Each case runs through
// both walks, which must agree.
class BeneathTest : public ::testing::TestWithParam<BeneathWalk> {
 protected:
  // Each relative link target resolves from the link's own folder: the "../data.txt" of
  // drive/sub/back is drive/data.txt, while the "../../outside/secret.txt" of drive/sub/escape
  // leaves the drive. dangling names a missing file inside the drive, and dangling_out names one
  // outside it.
  void SetUp() override {
    fs::create_directories("drive/sub");
    fs::create_directories("outside");
    std::ofstream("drive/data.txt") << "data";
    std::ofstream("drive/sub/file.txt") << "file";
    std::ofstream("outside/secret.txt") << "secret";
    fs::create_directory_symlink("sub", "drive/in_link");
    fs::create_symlink("../data.txt", "drive/sub/back");
    fs::create_symlink("in_link/file.txt", "drive/two_links");
    fs::create_directory_symlink("../outside", "drive/up_link");
    fs::create_directory_symlink(fs::absolute("drive/sub"), "drive/abs_link");
    fs::create_symlink("../../outside/secret.txt", "drive/sub/escape");
    fs::create_symlink("loop", "drive/loop");
    fs::create_symlink("nowhere.txt", "drive/dangling");
    fs::create_symlink("../outside/made.txt", "drive/dangling_out");
    // O_PATH opens the directory only to name it as the starting point of the walks; nothing is
    // read through it.
    root = ::open("drive", O_PATH | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(root, 0);
  }
  void TearDown() override { ::close(root); }

  // The file's first word, or "errno N".
  std::string read(const char* relative) {
    // A failed open is reported as its errno, so expected failures compare as text beside expected
    // contents.
    const int fd = open_beneath(root, relative, O_RDONLY, 0, GetParam());
    if (fd < 0) return "errno " + std::to_string(errno);
    // Zeroed, and read at most 31 bytes, so the buffer always stays terminated.
    char text[32] = {};
    const ssize_t n = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    return n < 0 ? "unreadable" : std::string(text);
  }
  std::string failure(int error) { return "errno " + std::to_string(error); }

  int root = -1;
};

TEST_P(BeneathTest, LinksInsideWorkAndLinksOutAreRefused) {
  struct Case {
    const char* path;
    std::string want;
  };
  const Case cases[] = {
      {"data.txt", "data"},
      {"in_link/file.txt", "file"},
      {"sub/back", "data"},  // ".." inside a link, staying inside
      {"two_links", "file"},
      {"sub/../data.txt", "data"},
      {"./sub/./file.txt", "file"},
      {"..", failure(EXDEV)},
      {"sub/../../outside/secret.txt", failure(EXDEV)},
      {"up_link/secret.txt", failure(EXDEV)},
      {"sub/escape", failure(EXDEV)},
      {"abs_link/file.txt", failure(EXDEV)},  // every absolute link, wherever it points
      {"/etc/hostname", failure(EXDEV)},
      {"loop", failure(ELOOP)},
      {"missing.txt", failure(ENOENT)},
      {"dangling", failure(ENOENT)},
      {"data.txt/x", failure(ENOTDIR)},
  };
  // Streaming the path names the failing case, since one test covers every case.
  for (const Case& c : cases) EXPECT_EQ(read(c.path), c.want) << c.path;
}

TEST_P(BeneathTest, DirectoriesAndPathsOpen) {
  // "" is expected to open the root itself, the same as ".".
  for (const char* dir : {".", "sub", "in_link", "sub/..", ""}) {
    const int fd = open_beneath(root, dir, O_RDONLY | O_DIRECTORY, 0, GetParam());
    EXPECT_GE(fd, 0) << dir;
    if (fd >= 0) ::close(fd);
  }
  int fd = open_beneath(root, "in_link", O_PATH, 0, GetParam());
  ASSERT_GE(fd, 0);
  struct stat st {};
  ASSERT_EQ(::fstat(fd, &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));  // the link was followed
  ::close(fd);
  // errno is checked right after each call, before anything else can overwrite it.
  EXPECT_EQ(open_beneath(root, "data.txt", O_RDONLY | O_DIRECTORY, 0, GetParam()), -1);
  EXPECT_EQ(errno, ENOTDIR);
  EXPECT_EQ(open_beneath(root, "up_link", O_PATH, 0, GetParam()), -1);
  EXPECT_EQ(errno, EXDEV);
}

TEST_P(BeneathTest, CreatingFollowsLinksOnlyInside) {
  // A dangling link that points inside the drive is followed, so the create makes
  // drive/nowhere.txt.
  int fd = open_beneath(root, "dangling", O_WRONLY | O_CREAT, 0644, GetParam());
  ASSERT_GE(fd, 0);
  ::close(fd);
  EXPECT_TRUE(fs::is_regular_file("drive/nowhere.txt"));
  fd = open_beneath(root, "in_link/new.txt", O_WRONLY | O_CREAT, 0644, GetParam());
  ASSERT_GE(fd, 0);
  ::close(fd);
  EXPECT_TRUE(fs::is_regular_file("drive/sub/new.txt"));
  // Each of these would create outside/made.txt, through a link, a dangling link or "..". All
  // three must fail with EXDEV and leave nothing behind.
  for (const char* out : {"up_link/made.txt", "dangling_out", "../outside/made.txt"}) {
    EXPECT_EQ(open_beneath(root, out, O_WRONLY | O_CREAT | O_TRUNC, 0644, GetParam()), -1) << out;
    EXPECT_EQ(errno, EXDEV) << out;
  }
  EXPECT_FALSE(fs::exists("outside/made.txt"));
  // The file outside still holds its first word.
  std::ifstream secret("outside/secret.txt");
  std::string text;
  secret >> text;
  EXPECT_EQ(text, "secret");
}

INSTANTIATE_TEST_SUITE_P(Walks, BeneathTest,
                         ::testing::Values(BeneathWalk::Kernel, BeneathWalk::ByHand),
                         [](const auto& info) {
                           return info.param == BeneathWalk::Kernel ? "Kernel" : "ByHand";
                         });

}  // namespace
}  // namespace qz

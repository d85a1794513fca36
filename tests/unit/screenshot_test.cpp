// Screenshots are new files: a second one in the same second gets a name of its own, and
// an existing file is never overwritten.
#include "host/screenshot.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "host/display_image.h"

namespace qz {
namespace {

std::string contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

DisplayImage small_picture() {
  DisplayImage image;
  image.width = 2;
  image.height = 1;
  // Two pixels are enough for a complete PNG file.
  image.pixels = {rgba(255, 0, 0), rgba(0, 0, 255)};
  return image;
}

TEST(Screenshot, NewNameForEachShotNeverOverwriting) {
  // 2024-03-05 14:07:09 in local time.
  std::tm local{};
  // tm_year counts from 1900 and tm_mon from 0, so 124 and 2 give that year and March; tm_isdst -1
  // leaves daylight saving to mktime.
  local.tm_year = 124;
  local.tm_mon = 2;
  local.tm_mday = 5;
  local.tm_hour = 14;
  local.tm_min = 7;
  local.tm_sec = 9;
  local.tm_isdst = -1;
  const std::time_t when = std::mktime(&local);
  { std::ofstream("qz-screenshot-20240305-140709.png") << "mine"; }

  std::string error;
  auto first = save_screenshot(small_picture(), ".", when, error);
  ASSERT_TRUE(first) << error;
  // The plain name is taken by the file made above, so the first shot gets "-2", the next "-3",
  // and "mine" is left as it was.
  EXPECT_EQ(*first, "qz-screenshot-20240305-140709-2.png");
  auto second = save_screenshot(small_picture(), ".", when, error);
  ASSERT_TRUE(second) << error;
  EXPECT_EQ(*second, "qz-screenshot-20240305-140709-3.png");

  EXPECT_EQ(contents("qz-screenshot-20240305-140709.png"), "mine");
  // Bytes 1 to 3 of any PNG file are "PNG".
  EXPECT_EQ(contents(*first).substr(1, 3), "PNG");
}

TEST(Screenshot, FolderThatCannotBeWritten) {
  std::string error;
  EXPECT_FALSE(save_screenshot(small_picture(), "no-such-folder", std::time(nullptr), error));
  // The error names the folder joined to the file name it tried.
  EXPECT_NE(error.find("no-such-folder/qz-screenshot-"), std::string::npos) << error;
}

}  // namespace
}  // namespace qz

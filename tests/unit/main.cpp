// The unit tests' main: every test runs in a fresh temporary working directory, removed
// when the test ends, so files a test writes by a relative name (program files, records)
// never land in the source or build tree and never meet those of another test run.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace {

namespace fs = std::filesystem;

class TemporaryWorkingDirectory : public ::testing::EmptyTestEventListener {
 public:
  void OnTestStart(const ::testing::TestInfo&) override {
    std::string pattern = (fs::temp_directory_path() / "qz-unit-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
      std::perror("cannot make a temporary working directory");
      std::abort();
    }
    directory_ = pattern;
    previous_ = fs::current_path();
    fs::current_path(directory_);
  }

  void OnTestEnd(const ::testing::TestInfo&) override {
    fs::current_path(previous_);
    std::error_code ignored;
    fs::remove_all(directory_, ignored);
  }

 private:
  fs::path directory_;
  fs::path previous_;
};

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::UnitTest::GetInstance()->listeners().Append(new TemporaryWorkingDirectory);
  return RUN_ALL_TESTS();
}

// The machine's stop point, and the DOS commands that read a file only as far as it reached
// when they opened it.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "machine/bios_keyboard.h"
#include "machine/dos_command_interpreter.h"
#include "machine/front_end.h"
#include "machine/machine.h"

namespace qz {
namespace {

// A front end that counts its polls, can have a stop asked for, and may append to a file at
// every poll (a file that grows while a command reads it). After `stop_after` polls it asks
// for a stop itself, so that a command that would never end ends the test instead.
class PollingFrontEnd : public FrontEnd {
 public:
  void poll(Machine&) override {
    ++polls;
    if (!growing.empty()) {
      if (std::FILE* f = std::fopen(growing.c_str(), "ab")) {
        const std::string more(16384, 'x');
        std::fwrite(more.data(), 1, more.size(), f);
        std::fclose(f);
      }
    }
  }
  WaitResult wait(Machine&, std::optional<uint64_t>, bool) override {
    return WaitResult::NoMoreKeys;
  }
  void console_out(std::string_view) override {}
  bool stop_requested() const override { return stop || polls >= stop_after; }

  int polls = 0;
  int stop_after = 1000;
  bool stop = false;
  std::string growing;
};

void write_file(const std::string& name, std::size_t size) {
  std::FILE* f = std::fopen(name.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  const std::string bytes(size, 'a');
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

TEST(StopPoint, EndsTheRunOnAStopOrACtrlCAndOtherwisePollsOnly) {
  Machine m;
  m.stop_point();  // without a front end there is nothing to look at
  PollingFrontEnd host;
  m.set_front_end(&host);
  m.stop_point();
  EXPECT_EQ(host.polls, 1);

  m.keyboard().push(0x1E61);  // 'a' waits: DOS's break check lets it be
  EXPECT_NO_THROW(m.stop_point());
  EXPECT_TRUE(m.keyboard().key_waiting());
  m.keyboard().clear();

  m.keyboard().push(0x2E03);  // Ctrl-C at the head of the buffer ends the run, taken
  EXPECT_THROW(m.stop_point(), RunEnded);
  EXPECT_FALSE(m.keyboard().key_waiting());

  host.stop = true;
  EXPECT_THROW(m.stop_point(), RunEnded);
  m.set_front_end(nullptr);
}

TEST(StopPoint, TypeAndCopyReadAFileAsFarAsItReachedWhenOpened) {
  // Each command reads GROW.TXT, which grows by 16 KiB at every stop point (the polls of
  // the command's own stop points, some of them before it opens the file); the copy it
  // makes holds what the file held when the command opened it, and it ends.
  for (const char* command : {"copy grow.txt out.txt", "type grow.txt > out.txt"}) {
    SCOPED_TRACE(command);
    write_file("grow.txt", 100000);
    Machine m;
    PollingFrontEnd host;
    host.growing = "grow.txt";
    m.set_front_end(&host);
    EXPECT_NO_THROW(m.command_interpreter().run(command));
    m.set_front_end(nullptr);
    const auto made = std::filesystem::file_size("out.txt");
    EXPECT_EQ((made - 100000) % 16384, 0u);
    EXPECT_LT(made, std::filesystem::file_size("grow.txt"));  // it grew on while read
    EXPECT_LT(host.polls, host.stop_after);
  }
}

TEST(StopPoint, AStopEndsACommandInTheMiddle) {
  write_file("big.txt", 1 << 22);
  for (const char* command : {"copy big.txt out.txt", "type big.txt > out.txt", "type big.txt"}) {
    SCOPED_TRACE(command);
    Machine m;
    PollingFrontEnd host;
    host.stop_after = 20;  // of some 500 pieces
    m.set_front_end(&host);
    EXPECT_THROW(m.command_interpreter().run(command), RunEnded);
    m.set_front_end(nullptr);
    EXPECT_EQ(host.polls, 20);
    if (std::string(command) != "type big.txt") {
      EXPECT_GT(std::filesystem::file_size("out.txt"), 0u);
      EXPECT_LT(std::filesystem::file_size("out.txt"), 1u << 22);
    }
  }
}

}  // namespace
}  // namespace qz

// The web page's front end over a page of the test's own: it sleeps at every wait for as
// long as the wait may last (without a deadline only until woken), gives the browser a
// turn while the lesson computes, types the keys pressed meanwhile, and sends the picture
// and the cursor only when they change.
#include "host/web_front_end.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "machine/bios_clock.h"
#include "machine/bios_keyboard.h"
#include "machine/machine.h"

namespace qz {
namespace {

struct Sleep {
  std::optional<uint64_t> micros;
  PageSleep why;
};

class FakePage : public WebPage {
 public:
  uint64_t now_micros() override { return now; }
  bool sleep(std::optional<uint64_t> micros, PageSleep why) override {
    sleeps.push_back({micros, why});
    // The user acts meanwhile: the page wakes the run early.
    if (during_sleep) {
      during_sleep();
      return false;
    }
    if (!micros) {
      ADD_FAILURE() << "a sleep without end, and nothing to end it";
      return false;
    }
    now += *micros;
    return true;
  }
  void show_picture(const DisplayImage& image) override {
    ++pictures;
    picture_size = {image.width, image.height};
  }
  void show_cursor(const PageCursor& c) override { cursors.push_back(c); }
  void tone(double hz) override { tones.push_back(hz); }
  void message(std::string_view text) override { messages += text; }

  uint64_t now = 1'000'000;
  std::vector<Sleep> sleeps;
  std::function<void()> during_sleep;
  int pictures = 0;
  std::pair<int, int> picture_size;
  std::vector<PageCursor> cursors;
  std::vector<double> tones;
  std::string messages;
};

struct Page : ::testing::Test {
  Page() { machine.set_front_end(&front_end); }
  ~Page() override { machine.set_front_end(nullptr); }
  FakePage page;
  WebFrontEnd front_end{page};
  Machine machine{ClockMode::Virtual};
};

const WebKeyEvent KEY_A{.key = "a", .code = "KeyA"};
const WebKeyEvent CTRL_C{.key = "c", .code = "KeyC", .ctrl = true};

TEST_F(Page, AWaitForAKeySleepsUntilTheKeyComes) {
  page.during_sleep = [&] { EXPECT_TRUE(front_end.key_down(KEY_A)); };
  EXPECT_EQ(machine.keyboard().read(), 0x1E61);
  ASSERT_EQ(page.sleeps.size(), 1u);
  EXPECT_FALSE(page.sleeps[0].micros.has_value());
  EXPECT_EQ(page.sleeps[0].why, PageSleep::Key);
}

TEST_F(Page, APauseSleepsItsWholeLengthAtOnce) {
  const uint64_t start = machine.clock().now_micros();
  machine.bios_clock().delay_until(start + 250'000);
  ASSERT_EQ(page.sleeps.size(), 1u);
  EXPECT_EQ(page.sleeps[0].micros, 250'000u);
  EXPECT_EQ(page.sleeps[0].why, PageSleep::Wait);
  EXPECT_EQ(machine.clock().now_micros(), start + 250'000);
}

TEST_F(Page, AKeyCutsATimedWaitForAKeyShort) {
  page.during_sleep = [&] { front_end.key_down(KEY_A); };
  const uint64_t start = machine.clock().now_micros();
  EXPECT_TRUE(machine.keyboard().wait(start + 5'000'000, true));
  ASSERT_EQ(page.sleeps.size(), 1u);
  EXPECT_EQ(page.sleeps[0].micros, 5'000'000u);
  EXPECT_EQ(page.sleeps[0].why, PageSleep::Key);
  EXPECT_EQ(machine.keyboard().peek(), 0x1E61);
  EXPECT_LT(machine.clock().now_micros(), start + 5'000'000);
}

TEST_F(Page, ABusyLessonGivesTheBrowserATurnEveryFewMilliseconds) {
  // Each look at the clock (the hook, called every STATEMENTS_PER_LOOK statements) finds
  // 1 ms gone.
  const int looks = 150;
  for (int i = 0; i < looks; ++i) {
    page.now += 1'000;
    WebFrontEnd::statement_hook(&front_end, machine);
  }
  const int turns = int(page.sleeps.size());
  const int expected = looks * 1'000 / int(WebFrontEnd::TURN_MICROS);
  EXPECT_GE(turns, expected);
  EXPECT_LE(turns, expected + 1);
  for (const Sleep& s : page.sleeps) {
    EXPECT_EQ(s.why, PageSleep::Turn);
    EXPECT_EQ(s.micros, 0u);
  }
  // The browser's turn shows the lesson's progress first.
  EXPECT_EQ(page.pictures, 1);
}

TEST_F(Page, TheStatementsBetweenLooksFollowTheTimeTheyTake) {
  // Each look finds `micros` gone since the last: quick statements are looked at in ever
  // larger runs, up to the most; slow ones in ever smaller runs, down to the fewest.
  struct Case {
    uint64_t micros;
    uint32_t settles_at;
  };
  for (const Case& c : {Case{10, WebFrontEnd::MOST_PER_LOOK},
                        Case{WebFrontEnd::LOOK_MICROS, WebFrontEnd::STATEMENTS_PER_LOOK},
                        Case{50'000, WebFrontEnd::FEWEST_PER_LOOK}}) {
    SCOPED_TRACE(c.micros);
    FakePage quiet;
    WebFrontEnd fe(quiet);
    for (int i = 0; i < 40; ++i) {
      quiet.now += c.micros;
      WebFrontEnd::statement_hook(&fe, machine);
      const uint32_t n = WebFrontEnd::statements_until_look(&fe);
      EXPECT_GE(n, WebFrontEnd::FEWEST_PER_LOOK);
      EXPECT_LE(n, WebFrontEnd::MOST_PER_LOOK);
    }
    EXPECT_EQ(fe.statements_per_look(), c.settles_at);
  }
}

TEST_F(Page, SlowStatementsAfterQuickOnesShrinkTheLooksAtOnce) {
  for (int i = 0; i < 20; ++i) {
    page.now += 10;
    WebFrontEnd::statement_hook(&front_end, machine);
  }
  ASSERT_EQ(front_end.statements_per_look(), WebFrontEnd::MOST_PER_LOOK);
  // The next run of statements takes 64 ms: the next one is cut to about a millisecond's.
  page.now += 64 * WebFrontEnd::LOOK_MICROS;
  WebFrontEnd::statement_hook(&front_end, machine);
  EXPECT_EQ(front_end.statements_per_look(), WebFrontEnd::MOST_PER_LOOK / 64);
}

TEST_F(Page, TurnsAndWaitsAreNoTimeOfTheStatements) {
  // Statements that take 300 us a look, after a pause of the lesson and with turns in which
  // the browser keeps the thread 5 ms: the looks only grow, as the statements' own time says.
  const uint64_t start = machine.clock().now_micros();
  machine.bios_clock().delay_until(start + 250'000);
  page.during_sleep = [&] { page.now += 5'000; };
  uint32_t before = front_end.statements_per_look();
  for (int i = 0; i < 200; ++i) {
    page.now += 300;
    WebFrontEnd::statement_hook(&front_end, machine);
    EXPECT_GE(front_end.statements_per_look(), before);
    before = front_end.statements_per_look();
  }
  EXPECT_GT(page.sleeps.size(), 3u);
  EXPECT_EQ(front_end.statements_per_look(), WebFrontEnd::MOST_PER_LOOK);
}

TEST_F(Page, KeysPressedDuringATurnReachTheBuffer) {
  page.during_sleep = [&] { front_end.key_down(KEY_A); };
  page.now += WebFrontEnd::TURN_MICROS;
  front_end.poll(machine);
  EXPECT_EQ(machine.keyboard().peek(), 0x1E61);
}

TEST_F(Page, CtrlCWithTheBufferFullEmptiesIt) {
  while (machine.keyboard().push(0x1E61)) {
  }
  EXPECT_TRUE(front_end.key_down(KEY_A));  // lost: the buffer is full
  EXPECT_TRUE(front_end.key_down(CTRL_C));
  front_end.poll(machine);
  EXPECT_EQ(machine.keyboard().read(), 0x2E03);
  EXPECT_FALSE(machine.keyboard().peek().has_value());
}

TEST_F(Page, KeysThePcHasNoCodeForAreLeftToTheBrowser) {
  EXPECT_FALSE(front_end.key_down({.key = "F12", .code = "F12"}));
  front_end.poll(machine);
  EXPECT_FALSE(machine.keyboard().peek().has_value());
}

TEST_F(Page, AStopEndsTheWait) {
  page.during_sleep = [&] { front_end.request_stop(); };
  EXPECT_EQ(front_end.wait(machine, std::nullopt, true), WaitResult::Stop);
  EXPECT_TRUE(front_end.stop_requested());
  EXPECT_NE(*front_end.stop_flag(), 0);
}

TEST_F(Page, ThePictureGoesToThePageOnlyWhenTheDisplayChanged) {
  front_end.present(machine);
  front_end.present(machine);
  EXPECT_EQ(page.pictures, 1);
  EXPECT_EQ(page.picture_size, std::make_pair(640, 400));
  machine.video().write_char(0, 'A', 0x07, 1);
  front_end.present(machine);
  front_end.present(machine);
  EXPECT_EQ(page.pictures, 2);
  machine.video().set_mode(0x13);
  front_end.present(machine);
  EXPECT_EQ(page.pictures, 3);
  EXPECT_EQ(page.picture_size, std::make_pair(320, 200));
}

TEST_F(Page, TheCursorIsSentWhenItMovesAndHiddenAtTheEnd) {
  machine.video().set_cursor(0, 2, 5);
  front_end.present(machine);
  ASSERT_EQ(page.cursors.size(), 1u);
  const PageCursor c = page.cursors[0];
  EXPECT_TRUE(c.shown);
  EXPECT_EQ(c.x, 5 * 8);
  EXPECT_EQ(c.w, 8);
  // Within the 16-line cell at row 2.
  EXPECT_GE(c.y, 2 * 16);
  EXPECT_LT(c.y + c.h, 3 * 16 + 1);
  EXPECT_EQ(c.colour, text_colour(machine, 7));
  front_end.present(machine);
  EXPECT_EQ(page.cursors.size(), 1u);  // unchanged: not sent again
  machine.video().set_cursor(0, 3, 0);
  front_end.present(machine);
  ASSERT_EQ(page.cursors.size(), 2u);
  EXPECT_EQ(page.cursors[1].y / 16, 3);
  front_end.close(machine);
  ASSERT_EQ(page.cursors.size(), 3u);
  EXPECT_FALSE(page.cursors[2].shown);
  ASSERT_FALSE(page.tones.empty());
  EXPECT_EQ(page.tones.back(), 0);
}

TEST_F(Page, GraphicsModesHaveNoCursor) {
  machine.video().set_mode(0x13);
  front_end.present(machine);
  for (const PageCursor& c : page.cursors) EXPECT_FALSE(c.shown);
}

TEST_F(Page, TheSpeakerAndMessagesGoToThePage) {
  machine.port_out(0x43, 0xB6);
  machine.port_out(0x42, 0xA9);
  machine.port_out(0x42, 0x04);  // 1193182 / 1193 = about 1000 Hz
  machine.port_out(0x61, 0x03);
  ASSERT_FALSE(page.tones.empty());
  EXPECT_NEAR(page.tones.back(), 1000.15, 0.1);
  machine.dos_console_out("Hello\n");
  EXPECT_EQ(page.messages, "Hello\n");
}

}  // namespace
}  // namespace qz

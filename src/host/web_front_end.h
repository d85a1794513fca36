// The front end of the web page. The lesson runs on the browser's one thread, so the front
// end gives the browser its turn: at every wait it sleeps until the deadline or a key (the
// page wakes it), and while the lesson computes without waiting it sleeps for no time
// every TURN_MICROS, so the page stays responsive and shows the progress. What the
// browser does (timers, the canvas, Web Audio) is behind `WebPage`: src/web/ gives the one
// that calls into the page's JavaScript, tests give their own.
#pragma once

#include <csignal>
#include <cstdint>
#include <deque>
#include <optional>
#include <string_view>

#include "host/display_image.h"
#include "host/web_keys.h"
#include "machine/front_end.h"

namespace qz {

// Why the run sleeps (the page counts them; its tests wait for the lesson to want a key).
enum class PageSleep {
  Turn,  // the lesson is busy: the browser has its turn and the run goes on at once
  Wait,  // a pause with a deadline (tones, delays, W:)
  Key,   // the lesson waits for a key (with or without a deadline)
};

// The text cursor as the page draws it over the picture: a bar in picture pixels, blinking.
struct PageCursor {
  bool shown = false;
  int x = 0, y = 0, w = 0, h = 0;
  uint32_t colour = 0;  // as DisplayImage pixels

  bool operator==(const PageCursor&) const = default;
};

class WebPage {
 public:
  virtual ~WebPage() = default;
  // A monotonic clock, in microseconds.
  virtual uint64_t now_micros() = 0;
  // Gives the browser its turn until `micros` have passed (nothing: until woken), or less
  // when the user types a key or stops the run. True when the time ran out.
  virtual bool sleep(std::optional<uint64_t> micros, PageSleep why) = 0;
  virtual void show_picture(const DisplayImage& image) = 0;
  virtual void show_cursor(const PageCursor& cursor) = 0;
  // The speaker's tone in Hz, 0 for silence.
  virtual void tone(double hz) = 0;
  // A line for the user beside the screen: DOS standard output, notices.
  virtual void message(std::string_view text) = 0;
};

class WebFrontEnd final : public FrontEnd {
 public:
  // The browser gets its turn at least this often while a lesson computes.
  static constexpr uint64_t TURN_MICROS = 15'000;
  // The run's statement hook looks at the clock about this often: the statements between
  // two looks start at STATEMENTS_PER_LOOK, double while the lesson's statements take much
  // less time and shrink to fit at once when they take much more, within the bounds. A look
  // costs the run its chain of decoded lines; quick lines run thousands to a look, slow
  // ones (a picture drawn) a few.
  static constexpr uint64_t LOOK_MICROS = 1'000;
  static constexpr uint32_t STATEMENTS_PER_LOOK = 256;
  static constexpr uint32_t FEWEST_PER_LOOK = 16;
  static constexpr uint32_t MOST_PER_LOOK = 65'536;

  explicit WebFrontEnd(WebPage& page)
      : page_(page), last_turn_us_(page.now_micros()), last_look_us_(last_turn_us_) {}

  // From the page while the run sleeps: a key-down event (true when the lesson takes it,
  // so the browser must not act on it), and the user's request to end the run.
  bool key_down(const WebKeyEvent& event);
  void request_stop() { stop_ = 1; }
  // Raised by request_stop(): the run's stop flag, looked at before every statement.
  const volatile std::sig_atomic_t* stop_flag() const { return &stop_; }

  // The run's statement hook: a poll, which gives the browser its turn when one is due.
  // It never ends the run itself: a stop is the run's stop flag.
  static bool statement_hook(void* self, Machine& m);
  // The statements until the hook's next call (the run asks after every call).
  static uint32_t statements_until_look(void* self);
  uint32_t statements_per_look() const { return per_look_; }

  void poll(Machine& m) override;
  WaitResult wait(Machine& m, std::optional<uint64_t> deadline_us, bool want_key) override;
  void present(Machine& m) override;
  void console_out(std::string_view text) override { page_.message(text); }
  void notice(std::string_view text) override { page_.message(text); }
  void speaker(Machine&, double hz) override { page_.tone(hz); }
  bool stop_requested() const override { return stop_ != 0; }
  // The run is over: its last screen is shown, without a cursor, and the speaker is silent.
  void close(Machine& m) override;

 private:
  // Moves the keys typed since the last look into the keyboard buffer.
  void deliver(Machine& m);
  // Draws the picture when the display changed, and the cursor when it changed.
  void draw(Machine& m);
  PageCursor cursor(const Machine& m) const;

  WebPage& page_;
  std::deque<uint16_t> typed_;
  volatile std::sig_atomic_t stop_ = 0;
  uint64_t last_turn_us_ = 0;
  uint64_t last_look_us_ = 0;  // the statements' time is counted from here
  uint32_t per_look_ = STATEMENTS_PER_LOOK;
  bool drawn_ = false;
  uint64_t drawn_version_ = 0;
  PageCursor drawn_cursor_;
  DisplayImage image_;
};

}  // namespace qz

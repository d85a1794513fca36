#include "host/window_front_end.h"

#include <cstdlib>
#include <string_view>

#include "host/sdl_library.h"

#ifndef QZ_HAVE_SDL2

namespace qz {

bool display_named() {
  return false;
}

std::unique_ptr<FrontEnd> make_window_front_end(const std::string&, std::string& error) {
  error = "this qz was built without SDL 2, so it has no window";
  return nullptr;
}

}  // namespace qz

#else

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <optional>
#include <thread>
#include <vector>

#include "host/audio_out.h"
#include "host/display_image.h"
#include "host/screenshot.h"
#include "host/stop_signals.h"
#include "host/window_keys.h"
#include "host/window_layout.h"
#include "host/x_connection.h"
#include "machine/bios_keyboard.h"
#include "machine/machine.h"

namespace qz {
namespace {

// How often poll() looks at the window's events while the program runs without waiting.
constexpr uint64_t INPUT_CHECK_MICROS = 10'000;
// Shortest time between two frames (about 60 a second).
constexpr uint64_t FRAME_MICROS = 16'667;
// The text cursor is shown and hidden in turn, each for this long.
constexpr uint64_t BLINK_MICROS = 266'667;

uint64_t monotonic_micros() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return uint64_t(ts.tv_sec) * 1'000'000 + uint64_t(ts.tv_nsec) / 1000;
}

bool env_set(const char* name) {
  const char* v = std::getenv(name);
  return v && *v;
}

// The text cursor as the display shows it at one moment.
struct CursorState {
  bool blinking = false;  // there is a cursor on the screen, shown and hidden in turn
  bool shown = false;     // visible now (in its blink phase)
  int row = 0, col = 0;
  CursorLines lines;

  bool operator==(const CursorState& o) const {
    return shown == o.shown &&
           (!shown || (row == o.row && col == o.col && lines.first == o.lines.first &&
                       lines.last == o.lines.last));
  }
};

// Wakes the window's event wait when a stop is asked for: the signal handler can only write
// to a pipe. A wait that watches the pipe itself takes it from there; for the library's own
// event wait, a thread waits on the pipe and posts an event to the window's queue.
class StopWaker {
 public:
  bool start(const SdlApi* sdl, bool post_events, std::string& error) {
    sdl_ = sdl;
    if (post_events) {
      event_type_ = sdl->RegisterEvents(1);
      if (event_type_ == Uint32(-1)) {
        error = "no event type left for waking the window";
        return false;
      }
    }
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
      error = std::string("cannot create a pipe: ") + std::strerror(errno);
      return false;
    }
    read_fd_ = fds[0];
    write_fd_ = fds[1];
    // The signal handler never blocks on a full pipe.
    ::fcntl(write_fd_, F_SETFL, ::fcntl(write_fd_, F_GETFL) | O_NONBLOCK);
    if (post_events) {
      // The thread starts with every signal blocked, so that the handlers run on this one.
      sigset_t all, old;
      sigfillset(&all);
      ::pthread_sigmask(SIG_BLOCK, &all, &old);
      thread_ = std::thread([this] { run(); });
      ::pthread_sigmask(SIG_SETMASK, &old, nullptr);
    } else {
      ::fcntl(read_fd_, F_SETFL, ::fcntl(read_fd_, F_GETFL) | O_NONBLOCK);
    }
    set_stop_wake_fd(write_fd_);
    return true;
  }

  // The pipe to watch, when no thread does.
  int fd() const { return thread_.joinable() ? -1 : read_fd_; }
  void drain() {
    char b[64];
    while (::read(read_fd_, b, sizeof b) > 0) {
    }
  }

  void stop() {
    if (read_fd_ < 0) return;
    // No handler may use the descriptor once it is closed.
    sigset_t all, old;
    sigfillset(&all);
    ::pthread_sigmask(SIG_BLOCK, &all, &old);
    set_stop_wake_fd(-1);
    ::pthread_sigmask(SIG_SETMASK, &old, nullptr);
    if (thread_.joinable()) {
      quitting_ = true;
      char b = 0;
      [[maybe_unused]] ssize_t n = ::write(write_fd_, &b, 1);
      thread_.join();
    }
    ::close(read_fd_);
    ::close(write_fd_);
    read_fd_ = write_fd_ = -1;
  }

 private:
  void run() {
    for (;;) {
      char b;
      const ssize_t n = ::read(read_fd_, &b, 1);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0 || quitting_) return;
      SDL_Event e{};
      e.type = event_type_;
      sdl_->PushEvent(&e);
    }
  }

  const SdlApi* sdl_ = nullptr;
  Uint32 event_type_ = 0;
  int read_fd_ = -1, write_fd_ = -1;
  std::atomic<bool> quitting_{false};
  std::thread thread_;
};

class WindowFrontEnd final : public FrontEnd {
 public:
  explicit WindowFrontEnd(const SdlApi* sdl) : sdl_(sdl) {}
  ~WindowFrontEnd() override { shut_down(); }

  bool start(const std::string& title, std::string& error);

  void poll(Machine& m) override;
  WaitResult wait(Machine& m, std::optional<uint64_t> deadline_us, bool want_key) override;
  void present(Machine& m) override;
  void speaker(Machine&, double hz) override { audio_.tone(hz); }
  bool stop_requested() const override { return closed_ || *stop_request() != 0; }
  void close(Machine&) override;

 private:
  void handle(Machine& m, const SDL_Event& e);
  // Takes the window's events; how many there were.
  int pump(Machine& m);
  // Sleeps until the X connection or the stop pipe has something, or `ms` milliseconds
  // (-1: no limit) have passed; false when the time ran out.
  bool wait_for_connection(int ms);
  void deliver(Machine& m, uint16_t word);
  void toggle_full_screen();
  // The user closed the window: it goes at once, and the run ends at its next statement or
  // wait, as when a stop signal asks for it.
  void close_window();
  // After the library was asked something: when the connection to the display broke, the
  // window is treated as closed, and nothing more is asked of it (true then).
  bool connection_lost();
  void screenshot(const Machine& m);
  CursorState cursor_state(const Machine& m, uint64_t now_us);
  bool needs_frame(const Machine& m, uint64_t now_us);
  // When the cursor next blinks, if it is shown.
  std::optional<uint64_t> next_blink(const Machine& m, uint64_t now_us);
  void draw(Machine& m);
  bool make_texture(SDL_Texture*& texture, int w, int h, int access, const char* quality);
  void shut_down();

  const SdlApi* sdl_;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  bool targets_ = false;               // the renderer can draw into a texture
  SDL_Texture* picture_ = nullptr;     // the display picture, one texel per pixel
  SDL_Texture* prescaled_ = nullptr;   // the picture at whole multiples, smoothed from there
  int picture_w_ = 0, picture_h_ = 0;  // sizes the textures were made for
  int prescaled_w_ = 0, prescaled_h_ = 0;
  bool picture_valid_ = false;    // the picture texture holds the display of drawn_version_
  bool prescaled_valid_ = false;  // the prescaled texture holds the picture texture
  bool video_started_ = false;
  StopWaker waker_;
  XConnectionWatch x_connection_;
  AudioOut audio_;  // opened by the first tone; no device means silence
  DisplayImage image_;

  bool closed_ = false;     // the user closed the window: the run ends
  bool skip_text_ = false;  // the text of the last key-down is not typed
  bool dirty_ = true;       // the window needs drawing whatever the display did
  uint64_t drawn_version_ = 0;
  CursorState drawn_cursor_;
  int seen_row_ = -1, seen_col_ = -1;  // where the cursor was last seen, to restart its blink
  uint64_t blink_start_us_ = 0;
  uint64_t last_check_us_ = 0, last_frame_us_ = 0;
};

bool WindowFrontEnd::start(const std::string& title, std::string& error) {
  MutedStderr muted;
  if (sdl_->InitSubSystem(SDL_INIT_VIDEO) != 0) {
    error = std::string("cannot open a window: ") + sdl_->GetError();
    return false;
  }
  video_started_ = true;
  // Without a display the library falls back to drawing into memory, which nobody would
  // see; that only when asked for by name.
  const std::string_view driver = sdl_->GetCurrentVideoDriver();
  if ((driver == "offscreen" || driver == "dummy") && !env_set("SDL_VIDEODRIVER")) {
    error = "cannot open a window: no display";
    return false;
  }
  SDL_Rect usable{0, 0, 1024, 768};
  if (sdl_->GetNumVideoDisplays() > 0) sdl_->GetDisplayUsableBounds(0, &usable);
  const WindowSize size = initial_window_size(usable.w * 9 / 10, usable.h * 9 / 10);
  // Hidden until the renderer exists: making a renderer may replace the window with a new
  // one, and a window that flashes up and goes again confuses people and window tools.
  window_ = sdl_->CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                               size.w, size.h,
                               SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN);
  if (!window_) {
    error = std::string("cannot open a window: ") + sdl_->GetError();
    return false;
  }
  sdl_->SetWindowMinimumSize(window_, 320, 240);
  // No waiting for the screen's refresh: frames are paced here, and a wait for a key must
  // never stall on drawing.
  renderer_ = sdl_->CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED);
  if (!renderer_) renderer_ = sdl_->CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
  if (!renderer_) {
    error = std::string("cannot draw in the window: ") + sdl_->GetError();
    return false;
  }
  SDL_RendererInfo info{};
  targets_ = sdl_->GetRendererInfo(renderer_, &info) == 0 &&
             (info.flags & SDL_RENDERER_TARGETTEXTURE) != 0;
  // On X the wait watches the connection and the stop pipe itself (see x_connection.h).
  x_connection_.watch(window_);
  if (!waker_.start(sdl_, x_connection_.fd() < 0, error)) return false;
  sdl_->ShowWindow(window_);
  sdl_->StartTextInput();
  // A black window until the display is first drawn.
  sdl_->SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  sdl_->RenderClear(renderer_);
  sdl_->RenderPresent(renderer_);
  return true;
}

void WindowFrontEnd::close(Machine&) {
  // The window goes at once. Its video is closed only with the front end, once the run's
  // outputs are written: closing the library's second X connection is where a server that
  // went away that moment could still end the process (see x_connection.h).
  audio_.close();
  if (window_ && !connection_lost()) {
    sdl_->HideWindow(window_);
    connection_lost();
  }
}

void WindowFrontEnd::shut_down() {
  audio_.close();
  waker_.stop();
  x_connection_.check();
  connection_lost();
  const bool closing = video_started_;
  if (prescaled_) sdl_->DestroyTexture(prescaled_);
  if (picture_) sdl_->DestroyTexture(picture_);
  if (renderer_) sdl_->DestroyRenderer(renderer_);
  if (window_) {
    sdl_->StopTextInput();
    sdl_->DestroyWindow(window_);
  }
  prescaled_ = picture_ = nullptr;
  renderer_ = nullptr;
  window_ = nullptr;
  if (video_started_) sdl_->QuitSubSystem(SDL_INIT_VIDEO);
  video_started_ = false;
  x_connection_.release(closing);
}

void WindowFrontEnd::deliver(Machine& m, uint16_t word) {
  blink_start_us_ = monotonic_micros();  // the cursor shows while typing
  if (m.keyboard().push(word)) return;
  if ((word & 0xFF) == 3) {
    // Ctrl-C with the buffer full: like Ctrl-Break, it empties the buffer, so that a
    // program that never reads keys can still be stopped.
    m.keyboard().clear();
    m.keyboard().push(word);
  }
  // Any other key is lost, as on the PC when its buffer is full.
}

void WindowFrontEnd::close_window() {
  if (closed_) return;
  closed_ = true;
  sdl_->HideWindow(window_);
  audio_.tone(0);
}

bool WindowFrontEnd::connection_lost() {
  if (!x_connection_.lost()) return false;
  if (window_) {
    // What the library made on the display is left as it is: asking anything of a broken
    // connection only fails again, and the process ends soon.
    window_ = nullptr;
    renderer_ = nullptr;
    picture_ = prescaled_ = nullptr;
    video_started_ = false;
    closed_ = true;
    audio_.tone(0);
    notice("qz: the connection to the display was lost; the run ends");
  }
  return true;
}

void WindowFrontEnd::toggle_full_screen() {
  const bool full = (sdl_->GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0;
  sdl_->SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
  dirty_ = true;
}

void WindowFrontEnd::screenshot(const Machine& m) {
  DisplayImage shot;
  render_display(m, shot);
  std::string error;
  if (auto path = save_screenshot(shot, ".", std::time(nullptr), error)) {
    notice("qz: screenshot saved as " + *path);
  } else {
    notice("qz: cannot save a screenshot: " + error);
  }
}

void WindowFrontEnd::handle(Machine& m, const SDL_Event& e) {
  switch (e.type) {
    case SDL_QUIT:
      close_window();
      break;
    case SDL_WINDOWEVENT:
      if (e.window.event == SDL_WINDOWEVENT_CLOSE) {
        close_window();
      } else {
        dirty_ = true;  // resized, uncovered, shown: draw again
      }
      break;
    case SDL_RENDER_TARGETS_RESET:
    case SDL_RENDER_DEVICE_RESET:
      // The textures' contents are lost (and after a device reset the textures too).
      if (e.type == SDL_RENDER_DEVICE_RESET) {
        if (prescaled_) sdl_->DestroyTexture(prescaled_);
        if (picture_) sdl_->DestroyTexture(picture_);
        prescaled_ = picture_ = nullptr;
      }
      picture_valid_ = prescaled_valid_ = false;
      dirty_ = true;
      break;
    case SDL_KEYDOWN: {
      const SDL_Keycode key = e.key.keysym.sym;
      const uint16_t mods = e.key.keysym.mod;
      skip_text_ = true;
      switch (window_command(key, mods)) {
        case WindowCommand::ToggleFullScreen:
          if (!e.key.repeat) toggle_full_screen();
          return;
        case WindowCommand::Screenshot:
          if (!e.key.repeat) screenshot(m);
          return;
        case WindowCommand::None:
          break;
      }
      if (auto word = window_key_word(key, mods)) {
        deliver(m, *word);
        return;
      }
      // A character comes as text, unless Ctrl or the left Alt is held: the PC types
      // nothing for such keys that it has no code for.
      skip_text_ = (mods & (KMOD_CTRL | KMOD_LALT)) != 0 && !(mods & KMOD_MODE);
      break;
    }
    case SDL_TEXTINPUT: {
      if (skip_text_) {
        skip_text_ = false;
        break;
      }
      std::vector<uint16_t> words;
      append_text_key_words(e.text.text, words);
      for (uint16_t w : words) deliver(m, w);
      break;
    }
    default:
      break;  // the waker's event and everything else only end the wait
  }
}

int WindowFrontEnd::pump(Machine& m) {
  SDL_Event e;
  int n = 0;
  while (sdl_->PollEvent(&e)) {
    if (connection_lost()) return n;
    handle(m, e);
    ++n;
  }
  connection_lost();
  return n;
}

bool WindowFrontEnd::wait_for_connection(int ms) {
  pollfd fds[2] = {{x_connection_.fd(), POLLIN, 0}, {waker_.fd(), POLLIN, 0}};
  const int n = ::poll(fds, 2, ms);
  if (fds[1].revents) waker_.drain();
  return n != 0;
}

CursorState WindowFrontEnd::cursor_state(const Machine& m, uint64_t now_us) {
  CursorState c;
  // The hardware cursor of the text modes; in graphics modes programs draw their own.
  if (!m.video().is_text()) return c;
  const CursorInfo info = m.video().get_cursor(m.video().page());
  c.row = info.row;
  c.col = info.col;
  c.lines = cursor_lines(info.start_line, info.end_line, m.video().char_height());
  if (!c.lines.visible() || c.row >= m.video().rows() || c.col >= m.video().columns()) return c;
  c.blinking = true;
  if (c.row != seen_row_ || c.col != seen_col_) {
    // A cursor that moves shows at once.
    seen_row_ = c.row;
    seen_col_ = c.col;
    blink_start_us_ = now_us;
  }
  c.shown = (now_us - blink_start_us_) / BLINK_MICROS % 2 == 0;
  return c;
}

std::optional<uint64_t> WindowFrontEnd::next_blink(const Machine& m, uint64_t now_us) {
  if (!cursor_state(m, now_us).blinking) return std::nullopt;
  return blink_start_us_ + ((now_us - blink_start_us_) / BLINK_MICROS + 1) * BLINK_MICROS;
}

bool WindowFrontEnd::needs_frame(const Machine& m, uint64_t now_us) {
  if (closed_ || !window_) return false;
  return dirty_ || m.video().version() != drawn_version_ ||
         !(cursor_state(m, now_us) == drawn_cursor_);
}

bool WindowFrontEnd::make_texture(SDL_Texture*& texture, int w, int h, int access,
                                  const char* quality) {
  if (texture) sdl_->DestroyTexture(texture);
  // How the texture is scaled is fixed when it is made.
  sdl_->SetHint(SDL_HINT_RENDER_SCALE_QUALITY, quality);
  texture = sdl_->CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, access, w, h);
  return texture != nullptr;
}

void WindowFrontEnd::draw(Machine& m) {
  const uint64_t now = monotonic_micros();
  last_frame_us_ = now;
  if (closed_ || !renderer_) return;
  const uint64_t version = m.video().version();
  const bool picture_changed = !picture_valid_ || version != drawn_version_;
  drawn_version_ = version;
  drawn_cursor_ = cursor_state(m, now);
  dirty_ = false;

  // The display's picture is drawn again only when the display changed; a blink of the
  // cursor or a resized window reuses it.
  if (picture_changed) {
    render_display(m, image_);
    const int w = image_.width, h = image_.height;
    if (!picture_ || picture_w_ != w || picture_h_ != h) {
      picture_w_ = picture_h_ = 0;
      if (!make_texture(picture_, w, h, SDL_TEXTUREACCESS_STREAMING, "nearest")) return;
      picture_w_ = w;
      picture_h_ = h;
    }
    sdl_->UpdateTexture(picture_, nullptr, image_.pixels.data(), w * int(sizeof(uint32_t)));
    picture_valid_ = true;
    prescaled_valid_ = false;
  }

  int area_w = 0, area_h = 0;
  if (sdl_->GetRendererOutputSize(renderer_, &area_w, &area_h) != 0 || area_w <= 0 || area_h <= 0) {
    return;
  }
  const ViewRect view = fit_display(area_w, area_h, picture_w_, picture_h_);
  SDL_Texture* source = picture_;
  if (view.scale_x == 0 && targets_) {
    // No whole multiple fits: the picture is drawn at whole multiples first, then smoothed
    // to the window, so that its pixels stay sharp and of even size.
    const PreScale p = pre_scale(view, picture_w_, picture_h_);
    const int pw = picture_w_ * p.x, ph = picture_h_ * p.y;
    if (!prescaled_ || prescaled_w_ != pw || prescaled_h_ != ph) {
      prescaled_w_ = prescaled_h_ = 0;
      prescaled_valid_ = false;
      if (make_texture(prescaled_, pw, ph, SDL_TEXTUREACCESS_TARGET, "linear")) {
        prescaled_w_ = pw;
        prescaled_h_ = ph;
      }
    }
    if (prescaled_ && !prescaled_valid_ && sdl_->SetRenderTarget(renderer_, prescaled_) == 0) {
      sdl_->RenderCopy(renderer_, picture_, nullptr, nullptr);
      sdl_->SetRenderTarget(renderer_, nullptr);
      prescaled_valid_ = true;
    }
    if (prescaled_valid_) source = prescaled_;
  }
  sdl_->SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  sdl_->RenderClear(renderer_);
  const SDL_Rect dest{view.x, view.y, view.w, view.h};
  sdl_->RenderCopy(renderer_, source, nullptr, &dest);
  if (drawn_cursor_.shown) {
    // The cursor's lines of its cell, in the colour of the character there.
    const uint8_t attr =
        m.video().cell(m.video().page(), drawn_cursor_.row, drawn_cursor_.col).second;
    const uint32_t colour = text_colour(m, uint8_t(attr & 15));
    const double sx = double(view.w) / picture_w_, sy = double(view.h) / picture_h_;
    const int cell_top = drawn_cursor_.row * m.video().char_height();
    const int left = view.x + int(drawn_cursor_.col * 8 * sx + 0.5);
    const int right = view.x + int((drawn_cursor_.col + 1) * 8 * sx + 0.5);
    const int top = view.y + int((cell_top + drawn_cursor_.lines.first) * sy + 0.5);
    const int bottom = view.y + int((cell_top + drawn_cursor_.lines.last + 1) * sy + 0.5);
    const SDL_Rect bar{left, top, std::max(1, right - left), std::max(1, bottom - top)};
    sdl_->SetRenderDrawColor(renderer_, red_of(colour), green_of(colour), blue_of(colour), 255);
    sdl_->RenderFillRect(renderer_, &bar);
  }
  sdl_->RenderPresent(renderer_);
  connection_lost();
}

void WindowFrontEnd::poll(Machine& m) {
  // Called for every keyboard check and often while the program runs, so mostly just a
  // clock read.
  const uint64_t now = monotonic_micros();
  if (now - last_check_us_ < INPUT_CHECK_MICROS) return;
  last_check_us_ = now;
  if (!window_) return;
  pump(m);
  // A program busy without waiting still shows its progress.
  if (now - last_frame_us_ >= FRAME_MICROS && needs_frame(m, now)) draw(m);
}

void WindowFrontEnd::present(Machine& m) {
  const uint64_t now = monotonic_micros();
  if (now - last_frame_us_ >= FRAME_MICROS && needs_frame(m, now)) draw(m);
}

WaitResult WindowFrontEnd::wait(Machine& m, std::optional<uint64_t> deadline_us, bool want_key) {
  for (;;) {
    if (window_) pump(m);
    if (m.keyboard().peek()) return WaitResult::Key;
    if (stop_requested()) return WaitResult::Stop;
    const uint64_t now = m.clock().now_micros();
    if (deadline_us && now >= *deadline_us) return WaitResult::Deadline;
    uint64_t real_now = monotonic_micros();
    // Before waiting for a key the window is always up to date; otherwise frames keep to
    // the frame rate.
    if (needs_frame(m, real_now) &&
        (!deadline_us || want_key || real_now - last_frame_us_ >= FRAME_MICROS)) {
      draw(m);
      real_now = monotonic_micros();
    }

    int64_t timeout = -1;
    auto limit = [&timeout](int64_t us) {
      us = std::max<int64_t>(us, 0);
      if (timeout < 0 || us < timeout) timeout = us;
    };
    if (deadline_us) limit(int64_t(*deadline_us - now));
    if (needs_frame(m, real_now)) limit(int64_t(last_frame_us_ + FRAME_MICROS - real_now));
    if (auto blink = next_blink(m, real_now)) limit(int64_t(*blink - real_now));
    const bool deadline_timer = deadline_us && timeout == int64_t(*deadline_us - now);

    bool ran_out = false;
    if (!window_) {
      // Nothing can be typed any more.
      if (!deadline_us) return WaitResult::NoMoreKeys;
      timespec ts{time_t(timeout / 1'000'000), long(timeout % 1'000'000) * 1000};
      ran_out = nanosleep(&ts, nullptr) == 0;
    } else {
      // Milliseconds, rounded up so that the wait never ends just before its time.
      const int ms = timeout < 0 ? -1 : int(std::min<int64_t>((timeout + 999) / 1000, 1 << 30));
      if (x_connection_.fd() >= 0) {
        // Drawing may have read events off the connection into the library's queue, where
        // the descriptor no longer shows them: they are taken first.
        if (pump(m) == 0 && window_) ran_out = !wait_for_connection(ms);
      } else {
        SDL_Event e;
        if (sdl_->WaitEventTimeout(&e, ms)) {
          handle(m, e);
        } else {
          ran_out = true;
        }
      }
    }
    if (stop_requested()) return WaitResult::Stop;  // the run ends cleanly
    m.clock().advance_after_wait(now, monotonic_micros() - real_now, deadline_us,
                                 ran_out && deadline_timer);
  }
}

}  // namespace

bool display_named() {
  return env_set("DISPLAY") || env_set("WAYLAND_DISPLAY");
}

std::unique_ptr<FrontEnd> make_window_front_end(const std::string& lesson_name,
                                                std::string& error) {
  const SdlApi* sdl = sdl_api();
  if (!sdl) {
    error = "cannot open a window: the SDL 2 library (libSDL2-2.0.so.0) is not installed";
    return nullptr;
  }
  auto host = std::make_unique<WindowFrontEnd>(sdl);
  if (!host->start("qz — " + lesson_name, error)) return nullptr;
  return host;
}

}  // namespace qz

#endif

#include "host/web_front_end.h"

#include <algorithm>

#include "host/window_layout.h"
#include "machine/bios_keyboard.h"
#include "machine/machine.h"

namespace qz {

bool WebFrontEnd::key_down(const WebKeyEvent& event) {
  auto word = web_key_word(event);
  if (!word) return false;
  typed_.push_back(*word);
  return true;
}

bool WebFrontEnd::statement_hook(void* self, Machine& m) {
  auto& front_end = *static_cast<WebFrontEnd*>(self);
  const uint64_t now = front_end.page_.now_micros();
  const uint64_t took = now - front_end.last_look_us_;
  uint32_t& n = front_end.per_look_;
  if (took < LOOK_MICROS / 2) {
    n = std::min(n * 2, MOST_PER_LOOK);
  } else if (took > LOOK_MICROS * 2) {
    // At once down to what fits the time: a lesson that turns from quick lines to slow
    // statements keeps the browser waiting for one long look only.
    n = uint32_t(std::max<uint64_t>(n * LOOK_MICROS / took, FEWEST_PER_LOOK));
  }
  front_end.poll(m);
  // A turn given to the browser is no time of the statements.
  front_end.last_look_us_ = std::max(front_end.last_turn_us_, now);
  return false;
}

uint32_t WebFrontEnd::statements_until_look(void* self) {
  return static_cast<WebFrontEnd*>(self)->per_look_;
}

void WebFrontEnd::deliver(Machine& m) {
  while (!typed_.empty()) {
    const uint16_t word = typed_.front();
    typed_.pop_front();
    if (m.keyboard().push(word)) continue;
    if ((word & 0xFF) == 3) {
      // Ctrl-C with the buffer full: like Ctrl-Break, it empties the buffer, so that a
      // program that never reads keys can still be stopped.
      m.keyboard().clear();
      m.keyboard().push(word);
    }
    // Any other key is lost, as on the PC when its buffer is full.
  }
}

void WebFrontEnd::poll(Machine& m) {
  // Keys come only while the run sleeps, and each sleep ends with them delivered: the
  // machine's key checks between waits need not poll (the turns come from the statement
  // hook).
  m.set_front_end_polls(false);
  deliver(m);
  const uint64_t now = page_.now_micros();
  if (now - last_turn_us_ < TURN_MICROS) return;
  // The lesson has kept the browser long enough: the page shows its progress and has its
  // turn.
  draw(m);
  page_.sleep(0, PageSleep::Turn);
  last_turn_us_ = page_.now_micros();
  deliver(m);
}

WaitResult WebFrontEnd::wait(Machine& m, std::optional<uint64_t> deadline_us, bool want_key) {
  for (;;) {
    deliver(m);
    if (m.keyboard().peek()) return WaitResult::Key;
    if (stop_) return WaitResult::Stop;
    const uint64_t now = m.clock().now_micros();
    if (deadline_us && now >= *deadline_us) return WaitResult::Deadline;
    draw(m);
    std::optional<uint64_t> timeout;
    if (deadline_us) timeout = *deadline_us - now;
    const uint64_t before = page_.now_micros();
    const bool ran_out = page_.sleep(timeout, want_key ? PageSleep::Key : PageSleep::Wait);
    last_turn_us_ = page_.now_micros();
    last_look_us_ = last_turn_us_;  // a wait is no time of the statements
    m.clock().advance_after_wait(now, last_turn_us_ - before, deadline_us, ran_out);
  }
}

void WebFrontEnd::present(Machine& m) {
  draw(m);
}

void WebFrontEnd::close(Machine& m) {
  draw(m);
  if (drawn_cursor_.shown) {
    drawn_cursor_ = {};
    page_.show_cursor(drawn_cursor_);
  }
  page_.tone(0);
}

PageCursor WebFrontEnd::cursor(const Machine& m) const {
  PageCursor c;
  // The hardware cursor of the text modes; in graphics modes programs draw their own.
  if (!m.video().is_text()) return c;
  const CursorInfo info = m.video().get_cursor(m.video().page());
  const int cell_h = m.video().char_height();
  const CursorLines lines = cursor_lines(info.start_line, info.end_line, cell_h);
  if (!lines.visible() || info.row >= m.video().rows() || info.col >= m.video().columns()) return c;
  // In the colour of the character under it.
  const uint8_t attr = m.video().cell(m.video().page(), info.row, info.col).second;
  c.shown = true;
  c.x = info.col * 8;
  c.y = info.row * cell_h + lines.first;
  c.w = 8;
  c.h = lines.last - lines.first + 1;
  c.colour = text_colour(m, uint8_t(attr & 15));
  return c;
}

void WebFrontEnd::draw(Machine& m) {
  const uint64_t version = m.video().version();
  if (!drawn_ || version != drawn_version_) {
    render_display(m, image_);
    page_.show_picture(image_);
    drawn_ = true;
    drawn_version_ = version;
  }
  const PageCursor c = cursor(m);
  if (!(c == drawn_cursor_)) {
    drawn_cursor_ = c;
    page_.show_cursor(c);
  }
}

}  // namespace qz

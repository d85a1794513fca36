#include "web/browser_page.h"

#include <emscripten.h>
#include <time.h>

#include <string>

// Asyncify suspends the run in here (the build lists it in ASYNCIFY_IMPORTS) until the
// page calls wakeUp: with 1 when the time ran out, 0 when a key or a stop came first.
// A negative time sleeps until woken.
EM_JS(int, qz_page_sleep, (double ms, int why),
      { return Asyncify.handleSleep(function(wakeUp) { Module.qzPage.sleep(ms, why, wakeUp); }); });
EM_JS(void, qz_page_picture, (const uint32_t* pixels, int width, int height), {
  Module.qzPage.picture(HEAPU8.subarray(pixels, pixels + width * height * 4), width, height);
});
EM_JS(void, qz_page_cursor, (int shown, int x, int y, int w, int h, uint32_t colour),
      { Module.qzPage.cursor(shown != 0, x, y, w, h, colour >>> 0); });
EM_JS(void, qz_page_tone, (double hz), { Module.qzPage.tone(hz); });
EM_JS(void, qz_page_message, (const char* text, int length),
      { Module.qzPage.message(UTF8ToString(text, length)); });
EM_JS(void, qz_page_started, (void* front_end), { Module.qzPage.started(front_end); });
EM_JS(void, qz_page_ended, (), { Module.qzPage.ended(); });

namespace qz {

uint64_t BrowserPage::now_micros() {
  return uint64_t(emscripten_get_now() * 1000.0);
}

bool BrowserPage::sleep(std::optional<uint64_t> micros, PageSleep why) {
  const double ms = micros ? double(*micros) / 1000.0 : -1.0;
  return qz_page_sleep(ms, int(why)) != 0;
}

void BrowserPage::show_picture(const DisplayImage& image) {
  qz_page_picture(image.pixels.data(), image.width, image.height);
}

void BrowserPage::show_cursor(const PageCursor& c) {
  qz_page_cursor(c.shown, c.x, c.y, c.w, c.h, c.colour);
}

void BrowserPage::tone(double hz) {
  qz_page_tone(hz);
}

void BrowserPage::message(std::string_view text) {
  qz_page_message(text.data(), int(text.size()));
}

void BrowserPage::run_started(WebFrontEnd& front_end) {
  qz_page_started(&front_end);
}

void BrowserPage::run_ended() {
  qz_page_ended();
}

}  // namespace qz

// The browser cannot block: a sleep of the C library (the machine's pauses that must pass
// with a key already typed) gives the page its turn for that long instead of spinning.
// This definition takes the place of the library's own.
extern "C" int nanosleep(const struct timespec* request, struct timespec* remaining) {
  if (remaining) *remaining = {};
  if (!request) return 0;
  const double ms = double(request->tv_sec) * 1000.0 + double(request->tv_nsec) / 1e6;
  qz_page_sleep(ms, int(qz::PageSleep::Wait));
  return 0;
}

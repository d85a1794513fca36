// The page of the browser build behind WebPage: each call goes to the page's JavaScript
// (the object `qzPage` the page gives the module; web/qz-page.js), and sleeping suspends
// the run with Asyncify until the page wakes it.
#pragma once

#include "host/web_front_end.h"

namespace qz {

class BrowserPage final : public WebPage {
 public:
  uint64_t now_micros() override;
  bool sleep(std::optional<uint64_t> micros, PageSleep why) override;
  void show_picture(const DisplayImage& image) override;
  void show_cursor(const PageCursor& cursor) override;
  void tone(double hz) override;
  void message(std::string_view text) override;

  // The run has begun with `front_end`, which the page hands back with each key and stop
  // (qz_web_key, qz_web_stop); the run is over and the front end gone.
  static void run_started(WebFrontEnd& front_end);
  static void run_ended();
};

}  // namespace qz

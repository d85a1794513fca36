// The browser build's composition root: the page calls main with the lesson's command line
// (`--plain NAME` or `NAME`, with the lesson's DOS arguments) after putting the lesson's
// files in the working directory, the in-memory drive C:. The run sleeps at every wait and
// now and then while busy (host/web_front_end.h); the page hands keys and the stop button
// to the functions below while it sleeps.
#include <emscripten.h>

#include <string>
#include <vector>

#include "app/options.h"
#include "host/web_front_end.h"
#include "machine/machine.h"
#include "startup/startup.h"
#include "web/browser_page.h"

using qz::WebFrontEnd;

// Modifier bits of qz_web_key, as the page sends them.
enum : int { MOD_SHIFT = 1, MOD_CTRL = 2, MOD_ALT = 4, MOD_ALT_GRAPH = 8, MOD_META = 16 };

// A key-down event for the run of `front_end`; 1 when the lesson takes the key (the page
// then keeps it from the browser).
extern "C" EMSCRIPTEN_KEEPALIVE int qz_web_key(WebFrontEnd* front_end, const char* key,
                                               const char* code, int mods) {
  if (!front_end || !key || !code) return 0;
  return front_end->key_down({.key = key,
                              .code = code,
                              .shift = (mods & MOD_SHIFT) != 0,
                              .ctrl = (mods & MOD_CTRL) != 0,
                              .alt = (mods & MOD_ALT) != 0,
                              .alt_graph = (mods & MOD_ALT_GRAPH) != 0,
                              .meta = (mods & MOD_META) != 0})
             ? 1
             : 0;
}

// The user asked the run of `front_end` to end (the page's stop button).
extern "C" EMSCRIPTEN_KEEPALIVE void qz_web_stop(WebFrontEnd* front_end) {
  if (front_end) front_end->request_stop();
}

int main(int argc, char** argv) {
  qz::BrowserPage page;
  const qz::ParsedCommand command =
      qz::parse_command_line(std::vector<std::string>(argv + 1, argv + argc));
  if (command.kind != qz::ParsedCommand::Run || command.options.args.empty()) {
    page.message(command.kind == qz::ParsedCommand::Error ? "qz: " + command.error
                                                          : "qz: no lesson named");
    qz::BrowserPage::run_ended();
    return 2;
  }
  const qz::Options& o = command.options;
  // Unless asked otherwise, the page runs on the time of day, as a PC does.
  qz::Machine machine(o.clock.value_or(qz::ClockMode::Real));
  WebFrontEnd front_end(page);
  machine.set_front_end(&front_end);

  qz::StartOptions start;
  start.plain = o.plain;
  start.run.stop_flag = front_end.stop_flag();
  start.run.statement_hook = WebFrontEnd::statement_hook;
  start.run.statement_hook_context = &front_end;
  start.run.statement_hook_every = WebFrontEnd::STATEMENTS_PER_LOOK;
  start.run.statement_hook_next = WebFrontEnd::statements_until_look;
  start.run.poll_may_wait = true;
  // The hook only polls: decoded lines still run back to back.
  start.run.statement_hook_only_polls = true;
  qz::BrowserPage::run_started(front_end);
  qz::run_interpreter(machine, o.args, start);

  front_end.close(machine);
  machine.set_front_end(nullptr);
  qz::BrowserPage::run_ended();
  return 0;
}

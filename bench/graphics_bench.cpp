// Graphics benchmark: full-screen flood fills and bars, many lines and many sprite moves,
// each run through the G: statement as a lesson runs it. Every figure is the best of a few
// runs, given as nanoseconds per pixel and as a ratio to a plain memset of the same video
// bytes in this process.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "expr/statements.h"
#include "expr/variable_store.h"
#include "graphics/statements.h"
#include "machine/dos_memory.h"
#include "machine/machine.h"
#include "runtime/interpreter.h"
#include "runtime/screen.h"
#include "startup/startup.h"

namespace {

using qz::Interpreter;
using qz::Machine;

double seconds_of(const std::function<void()>& work, int runs, const std::function<void()>& reset) {
  double best = 1e9;
  for (int i = 0; i < runs; ++i) {
    reset();
    const auto start = std::chrono::steady_clock::now();
    work();
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    best = std::min(best, took.count());
  }
  return best;
}

// The time of a memset over `bytes` bytes, repeated `times` times (to the same buffer).
double memset_seconds(size_t bytes, int times) {
  std::vector<uint8_t> buffer(bytes);
  volatile uint8_t sink = 0;
  double best = 1e9;
  for (int run = 0; run < 7; ++run) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < times; ++i) {
      std::memset(buffer.data(), uint8_t(i + run), bytes);
      sink = sink + buffer[size_t(i) % bytes];
    }
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    best = std::min(best, took.count());
  }
  return best;
}

struct Bench {
  Bench() : in(machine) {
    in.main_segment = machine.dos_memory().alloc_block(2048);
    qz::init_interpreter(in);
  }
  // Runs one statement with `handler` over the text after the colon.
  void run(void (*handler)(Interpreter&), std::string_view text) {
    uint8_t* line = in.line();
    std::memcpy(line, text.data(), text.size());
    line[text.size()] = 0;
    in.cursor = 0;
    in.mods = {};
    qz::reset_scratch(in);
    handler(in);
  }
  void g(std::string_view text) { run(qz::graphics_statement, text); }
  Machine machine{qz::ClockMode::Virtual};
  Interpreter in;
};

void report(const char* what, double seconds, double pixels, double memset_s) {
  std::printf("  %-46s %9.3f ms  %7.2f ns/pixel  %6.1f x memset\n", what, seconds * 1e3,
              seconds * 1e9 / pixels, seconds / memset_s);
}

}  // namespace

int main() {
  Bench b;
  std::printf(
      "graphics (best of 5 runs; ratio to a memset of the same video bytes, a byte a dot in\n"
      "mode 19 and four, one a plane, in mode 18; lines and sprite moves are one statement\n"
      "each, its reading included; goals: full-screen fills and bars within 20 ms, at most\n"
      "20 x memset):\n");

  // Mode 18: 640 x 480 in 16 colours, four planes of 38400 bytes.
  qz::change_video_mode(b.in, 18);
  const double planes_memset = memset_seconds(4 * 38400, 1);
  const auto clear18 = [&] { qz::change_video_mode(b.in, 18); };
  report("mode 18 flood fill of the whole screen (p)",
         seconds_of([&] { b.g("g 5,5 p 9"); }, 5, clear18), 640.0 * 480, planes_memset);
  report("mode 18 bar over the whole screen (b)",
         seconds_of([&] { b.g("g 0,0 c 9 b 640,480"); }, 5, clear18), 640.0 * 480, planes_memset);

  // Mode 19: 320 x 200, a byte a pixel.
  const auto clear19 = [&] { qz::change_video_mode(b.in, 19); };
  clear19();
  const double screen_memset = memset_seconds(64000, 1);
  report("mode 19 flood fill of the whole screen (p)",
         seconds_of([&] { b.g("g 5,5 p 9"); }, 5, clear19), 320.0 * 200, screen_memset);

  // 10,000 lines 100 pixels across and 40 down, through the statement, in mode 19 and in the
  // planes of mode 18. Each is drawn as the same 4-connected steps, whose dots are counted
  // on a clear screen.
  std::vector<std::string> lines;
  for (int i = 0; i < 10000; ++i) {
    const int x = i % 200, y = (i * 7) % 150;
    lines.push_back("g " + std::to_string(x) + "," + std::to_string(y) + " d " +
                    std::to_string(x + 100) + "," + std::to_string(y + 40) + " c " +
                    std::to_string(i % 255 + 1));
  }
  clear19();
  b.g("c 1 g 0,0 d 100,40");
  const uint8_t* screen = b.machine.memory().data() + 0xA0000;
  const int dots = int(std::count_if(screen, screen + 64000, [](uint8_t d) { return d != 0; }));
  const auto draw_lines = [&] {
    for (const auto& l : lines) b.g(l);
  };
  const std::string what = "10,000 lines of " + std::to_string(dots) + " dots (d)";
  report(("mode 19 " + what).c_str(), seconds_of(draw_lines, 5, clear19), 10000.0 * dots,
         memset_seconds(size_t(dots), 10000));
  report(("mode 18 " + what).c_str(), seconds_of(draw_lines, 5, clear18), 10000.0 * dots,
         memset_seconds(size_t(4 * dots), 10000));

  // A sprite moved 1,000 times with XOR: each move removes and puts 32 x 32 pixels.
  clear19();
  b.run(qz::dimension_statement, "s$(2300)");
  b.g("s s$ o 1 g 0,0 s 1");
  std::vector<std::string> moves;
  for (int i = 0; i < 1000; ++i) {
    moves.push_back("d " + std::to_string(i % 280) + "," + std::to_string((i * 3) % 160));
  }
  const double moves_s = seconds_of(
      [&] {
        for (const auto& m : moves) b.g(m);
      },
      5, [] {});
  report("mode 19 1,000 sprite moves (d, XOR)", moves_s, 1000.0 * 2 * 1024,
         memset_seconds(1024, 2000));
  return 0;
}

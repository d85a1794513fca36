// Shared helpers for unit tests: a machine and an interpreter over a program given as text.
#pragma once

#include <cstdio>
#include <cstring>
#include <fstream>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "host/headless_front_end.h"
#include "interp/dispatcher.h"
#include "machine/dos_memory.h"
#include "machine/machine.h"
#include "program/scramble.h"
#include "runtime/interpreter.h"
#include "startup/startup.h"

namespace qz::test {

struct Rig {
  explicit Rig(std::string_view program = "", std::string keys = "")
      : machine(std::make_unique<Machine>(ClockMode::Virtual)), in(*machine) {
    std::string error;
    auto parsed = parse_key_script(keys, error);
    host = std::make_unique<HeadlessFrontEnd>(*machine, HeadlessOptions{parsed.value()});
    machine->set_front_end(host.get());
    in.main_segment = machine->dos_memory().alloc_block(2048);
    in.max_program_length = 32767;
    init_interpreter(in);
    set_program(program);
  }
  void set_program(std::string_view program) {
    std::memcpy(machine->memory().data() + linear_address(in.main_segment, 0), program.data(),
                program.size());
    in.text_segment = in.main_segment;
    in.text_length = uint16_t(program.size());
    in.next_offset = 0;
  }
  // The text of a row of the shown page, trailing blanks removed.
  std::string row(int r) const {
    std::string s;
    for (int c = 0; c < machine->video().columns(); ++c) {
      s += char(machine->video().cell(machine->video().page(), r, c).first);
    }
    return s.substr(0, s.find_last_not_of(' ') + 1);
  }
  std::unique_ptr<Machine> machine;
  std::unique_ptr<HeadlessFrontEnd> host;
  Interpreter in;
};

// Program lines joined with CR LF.
inline std::string join(std::initializer_list<std::string_view> lines) {
  std::string text;
  for (auto l : lines) text.append(l).append("\r\n");
  return text;
}

// Runs the rig's program to its end; a run that goes wrong still ends, by its budget.
inline void run(Rig& rig) {
  rig.in.run.statement_budget = 100'000;
  try {
    dispatch_loop(rig.in);
  } catch (const RunEnded&) {
  }
}

// The non-empty rows of the shown screen joined with "|".
inline std::string screen(const Rig& rig) {
  std::string out;
  for (int r = 0; r < 25; ++r) {
    std::string row = rig.row(r);
    if (row.empty()) continue;
    if (!out.empty()) out += "|";
    out += row;
  }
  return out;
}

// Runs a program given as lines, with a key script, and gives its screen.
inline std::string run(std::initializer_list<std::string_view> lines, std::string keys = "") {
  Rig rig(join(lines), std::move(keys));
  run(rig);
  return screen(rig);
}

// A scrambled program file for the length of a test, in the working directory: each test
// runs in a temporary directory of its own (see main.cpp).
class ProgramFile {
 public:
  ProgramFile(std::string name, std::initializer_list<std::string_view> lines)
      : name_(std::move(name)) {
    std::string text = join(lines);
    std::vector<uint8_t> bytes(text.begin(), text.end());
    scramble_text(bytes);
    std::ofstream(name_, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  }
  ~ProgramFile() { std::remove(name_.c_str()); }
  ProgramFile(const ProgramFile&) = delete;
  ProgramFile& operator=(const ProgramFile&) = delete;

 private:
  std::string name_;
};

}  // namespace qz::test

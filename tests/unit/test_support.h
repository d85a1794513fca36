// Shared helpers for unit tests: a machine and an interpreter over a program given as text.
#pragma once

#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "host/headless_host.h"
#include "interp/interpreter.h"
#include "machine/machine.h"
#include "startup/startup.h"

namespace qz::test {

struct Rig {
  explicit Rig(std::string_view program = "", std::string keys = "")
      : machine(std::make_unique<Machine>(ClockMode::Virtual)), in(*machine) {
    std::string error;
    auto parsed = parse_key_script(keys, error);
    host = std::make_unique<HeadlessHost>(*machine, HeadlessOptions{parsed.value()});
    machine->set_host(host.get());
    in.main_segment = machine->dos_alloc_block(2048);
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
    for (int c = 0; c < machine->video_columns(); ++c) {
      s += char(machine->video_cell(machine->video_page(), r, c).first);
    }
    return s.substr(0, s.find_last_not_of(' ') + 1);
  }
  std::unique_ptr<Machine> machine;
  std::unique_ptr<HeadlessHost> host;
  Interpreter in;
};

}  // namespace qz::test

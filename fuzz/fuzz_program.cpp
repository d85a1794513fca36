// Fuzz target: a program text and a key script run headless under a statement budget.
// Input: the program, then optionally a zero byte and a key script.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "host/headless_host.h"
#include "host/key_script.h"
#include "machine/machine.h"
#include "startup/startup.h"

namespace {

constexpr uint16_t kSourceSegment = 0x9000;  // where the memory form copies the text from
constexpr uint64_t kStatementBudget = 20000;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Programs write record, data and printer files: keep them out of the way.
  char dir[] = "/tmp/qz-fuzz-XXXXXX";
  if (::mkdtemp(dir) == nullptr || ::chdir(dir) != 0) std::abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  std::string_view program = input.substr(0, input.find('\0'));
  std::string_view keys_text =
      program.size() < input.size() ? input.substr(program.size() + 1) : std::string_view();
  if (program.empty() || program.size() >= 32000) return 0;

  qz::Machine m(qz::ClockMode::Virtual);
  std::string error;
  auto keys = qz::parse_key_script(keys_text, error);
  qz::HeadlessHost host(m, {keys ? *keys : std::vector<qz::ScriptKey>{}});
  m.set_host(&host);
  m.set_printer_path("/dev/null");
  m.set_statement_budget(kStatementBudget);
  for (std::size_t i = 0; i < program.size(); ++i) {
    m.memory().write8(uint16_t(kSourceSegment + i / 16), uint16_t(i % 16), uint8_t(program[i]));
  }
  m.memory().write8(uint16_t(kSourceSegment + program.size() / 16),
                    uint16_t(program.size() % 16), 0);
  // The memory form: segment, offset and length of a text that ends with a zero byte.
  qz::run_interpreter(m, {std::to_string(kSourceSegment), "0",
                          std::to_string(program.size() + 1)});
  m.set_host(nullptr);
  return 0;
}
